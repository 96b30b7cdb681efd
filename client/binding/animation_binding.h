#pragma once
// The client's animated entity under the name the shared model queries use.
class C_BaseAnimating;
using CAnimEventSource = C_BaseAnimating;

// The client's rules of the shared model queries: whether an activity name the registry does not
// know is registered as a private activity (else it stays unresolved and is looked up again), whether
// the heaviest sequence of an activity may weigh 0 (the first on ties), and whether a linear motion
// asked of no model is zeroed (else left as it was).
constexpr bool kStudioRegistersUnknownActivities = false;
constexpr bool kStudioHeaviestMayWeighZero = true;
constexpr bool kStudioZeroesMotionWithoutModel = false;
