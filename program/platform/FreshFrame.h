#pragma once
// A movie widget lays out and paints its scene only on a later turn of the loop: a page just
// loaded has its items unplaced and its picture stale until then. This renders a fresh frame of
// each visible movie now, so that what is read or pictured next is what a person sees.
#include <vector>

class QQuickWidget;

namespace vantrell::platform {

// Waits (ten seconds at most, taking no user input meanwhile) until each visible movie has
// rendered a new frame; hidden ones are left alone.
void RenderFreshFrames(const std::vector<QQuickWidget*>& movies);

}  // namespace vantrell::platform
