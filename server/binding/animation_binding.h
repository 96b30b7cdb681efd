#pragma once
// The server's animated entity under the name the shared model queries use.
class CBaseAnimating;
using CAnimEventSource = CBaseAnimating;

// The server's rules of the shared model queries: whether an activity name the registry does not
// know is registered as a private activity (else it stays unresolved and is looked up again), whether
// the heaviest sequence of an activity may weigh 0 (the first on ties), and whether a linear motion
// asked of no model is zeroed (else left as it was).
constexpr bool kStudioRegistersUnknownActivities = true;
constexpr bool kStudioHeaviestMayWeighZero = false;
constexpr bool kStudioZeroesMotionWithoutModel = true;
