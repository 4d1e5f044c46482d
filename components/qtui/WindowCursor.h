#pragma once
// Every window of the program names its cursor. A window that names none shows the cursor of the
// window beneath it, and on an X screen without a window manager that is the screen's own: a bare
// cross. Qt leaves a window without one whenever a control that asked for another cursor lets it
// go again (a movie hands the pointer back to its window, a widget its own to the window).
namespace vantrell::ui {

// From now on, every window that is shown or gives up its cursor shows the arrow instead.
void NameEveryWindowsCursor();

}  // namespace vantrell::ui
