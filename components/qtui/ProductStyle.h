#pragma once
// The product's one look for the windows Qt draws itself (menus, the folder picker, system message
// boxes): the movies' navy frame, light work area and teal accent, their font and their selection
// colour.
#include <QString>

namespace vantrell::ui {

// A style sheet for a menu: the tray menu and the player's own menu.
QString MenuStyle();
// A style sheet for a dialog and its lists, fields and buttons.
QString DialogStyle();

}  // namespace vantrell::ui
