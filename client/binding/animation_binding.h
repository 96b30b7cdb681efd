#pragma once
// The client's animated entity under the name the shared model queries use.
class C_BaseAnimating;
using CAnimEventSource = C_BaseAnimating;
