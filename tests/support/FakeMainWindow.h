/*
 * Implements MainWindow with public fields: a test sets them to steer the answers and reads them
 * to check what the code under test asked for. Nothing here draws or touches a real window, and
 * the two players record what they are told.
 */
#pragma once
// The main window with recording movies, for the shell's and the pages' tests.
#include <functional>
#include <string>
#include <vector>

#include "components/player/RecordingPlayer.h"
#include "program/shell/MainWindow.h"

namespace vantrell::test {

class FakeMainWindow : public shell::MainWindow {
public:
    player::MoviePlayer& Flash() override { return flash; }
    player::MoviePlayer& Flash2() override { return flash2; }
    // Fixed nonzero handles, different from each other, so a test can tell which one was passed
    // on.
    win::HWND Hwnd() const override { return 0x4000; }
    win::HWND txtMonitor() const override { return 0x4001; }
    bool LoadMovies() override { return moviesLoad; }
    bool IsVisible() const override { return visible; }
    void SetScanFrameVisible(bool b) override { scanFrame = b; }
    bool ScanFrameVisible() const override { return scanFrame; }
    void SetVisible(bool b) override {
        // Every call is appended to shows, even one that leaves visibility unchanged, so a test
        // sees the whole sequence.
        visible = b;
        shows.push_back(b);
    }
    void SetForeground() override { ++foregrounds; }
    void Drag() override { ++drags; }
    void ShowSplash(const std::string&) override { splash = true; }
    void HideSplash() override { splash = false; }
    // The handler is only stored; a test calls monitor itself to feed text to it.
    void OnMonitorText(std::function<void(const std::string&)> handler) override { monitor = std::move(handler); }

    player::RecordingPlayer flash, flash2;
    bool moviesLoad = true;
    bool visible = false;
    bool splash = false;
    bool scanFrame = false;
    std::vector<bool> shows;
    int foregrounds = 0, drags = 0;
    std::function<void(const std::string&)> monitor;
};

}  // namespace vantrell::test
