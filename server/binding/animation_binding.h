#pragma once
// The server's animated entity under the name the shared model queries use.
class CBaseAnimating;
using CAnimEventSource = CBaseAnimating;
