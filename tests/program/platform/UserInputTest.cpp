// Made-up clicks and keys reach a movie the way a person's do: found by the text a person sees,
// delivered through the window system's path to whatever lies under the pointer or has the focus.
#include "program/platform/UserInput.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <fstream>

#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::platform {
namespace {

// Buttons of several shapes, and texts a person cannot see or cannot click.
constexpr const char* kMovie = R"(
import QtQuick
Rectangle {
    width: 300; height: 260
    property string log: ""
    property string typed: ""
    readonly property bool typing: field.activeFocus
    component Button: Rectangle {
        property string label
        width: 80; height: 24
        Text { anchors.centerIn: parent; text: parent.label }
        MouseArea { anchors.fill: parent; onClicked: log += parent.label + ";" }
    }
    Text { x: 10; y: 2; text: "Heading" }
    Button { x: 10; y: 20; label: "Save" }
    Button { x: 100; y: 20; label: "Save" }
    Button { x: 190; y: 20; label: "Hidden"; visible: false }
    Button { x: 10; y: 50; label: "Faded"; opacity: 0 }
    Item {
        x: 10; y: 80; width: 60; height: 20; clip: true
        Button { x: 70; label: "Clipped" }
    }
    // A check box whose click area is its box only, beside the label.
    Row {
        x: 10; y: 110; spacing: 6
        Rectangle { width: 14; height: 14; MouseArea { anchors.fill: parent; onClicked: log += "box;" } }
        Text { text: "Tick me" }
    }
    // A list row: the text sits in a column of the row.
    Rectangle {
        x: 10; y: 140; width: 200; height: 38
        Column { Text { text: "Row name" } Text { text: "Row details" } }
        MouseArea { anchors.fill: parent; onClicked: log += "row;" }
    }
    // Covers the second "Save": a click at its centre lands here, as a person's would.
    Rectangle { x: 100; y: 20; width: 80; height: 24; MouseArea { anchors.fill: parent; onClicked: log += "cover;" } }
    TextInput { id: field; x: 10; y: 200; width: 100; height: 20; focus: true; onTextChanged: typed = text
        Keys.onPressed: (event) => { if (event.key === Qt.Key_Backtab) log += "backtab;"; if (event.key === Qt.Key_Escape) log += "escape;" } }
}
)";

struct Movie {
    QApplication& app = test::QtTestApp();
    QTemporaryDir dir;
    QQuickWidget widget;
    Movie() {
        const QString file = dir.filePath(QStringLiteral("movie.qml"));
        std::ofstream(file.toStdString()) << kMovie;
        widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
        widget.setSource(QUrl::fromLocalFile(file));
        widget.resize(300, 260);
        widget.show();
        widget.activateWindow();
    }
    QString Log() const { return widget.rootObject()->property("log").toString(); }
};

TEST(UserInput, FindsWhatAPersonSeesAndClicksIt) {
    Movie movie;
    ASSERT_NE(movie.widget.rootObject(), nullptr);
    std::vector<std::string> labels;
    for (const ShownControl& control : ShownControls(&movie.widget)) labels.push_back(control.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Save", "Save", "Tick me", "Row name", "Row details"}));

    for (const ShownControl& control : ShownControls(&movie.widget)) PressAt(&movie.widget, control.centre);
    ui::PumpMessages();
    // The covered button is not reached; the box beside its label is; two presses in a row on the
    // same row are two clicks.
    EXPECT_EQ(movie.Log(), QStringLiteral("Save;cover;box;row;row;"));
}

TEST(UserInput, KeysGoToTheFocusedItem) {
    Movie movie;
    // The window takes the keyboard once it is shown and active.
    for (int i = 0; i < 1000 && !movie.widget.rootObject()->property("typing").toBool(); ++i) ui::WaitMs(10);
    ASSERT_TRUE(movie.widget.rootObject()->property("typing").toBool());
    const std::pair<std::vector<std::string>, bool> bad[] = {{{"Shift+Nothing"}, false}, {{""}, false}, {{"Tab"}, true}};
    for (const auto& [words, ok] : bad) EXPECT_EQ(ParseKeys(words).has_value(), ok) << words.front();
    const auto keys = ParseKeys({"Ab5", "space", "x", "Shift+Tab", "Escape", "BackSpace"});
    ASSERT_TRUE(keys.has_value());
    SendKeys(&movie.widget, *keys);
    ui::PumpMessages();
    EXPECT_EQ(movie.widget.rootObject()->property("typed").toString(), QStringLiteral("Ab5 "));
    // Shift+Tab comes as a back tab (the widget hands an unused one on to the scene again).
    EXPECT_TRUE(movie.Log().startsWith(QStringLiteral("backtab;"))) << movie.Log().toStdString();
    EXPECT_TRUE(movie.Log().endsWith(QStringLiteral("escape;"))) << movie.Log().toStdString();
}

}  // namespace
}  // namespace vantrell::platform
