#pragma once
// The headless build of the windows: registers the six stand-in creators and
// a sound player that records what it would play. GUI thread, before the
// controller starts.

namespace vzheadless {

void registerHeadlessCreators();

} // namespace vzheadless
