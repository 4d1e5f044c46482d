#pragma once
// The program's half of the movie contract handed to a player's movie, as `contract.command.<name>`,
// `contract.frame.<name>`, `contract.page.<name>` and `contract.variable.<name>` (the name in
// `movie.vars`; program/shell/MovieContract.h), before the movie loads.
#include "components/player/QuickPlayer.h"

namespace vantrell::shell {

void ShowMovieContract(player::QuickPlayer& player);

}  // namespace vantrell::shell
