#pragma once
// The server's player under the name the shared looping-sound controller uses.
class CBasePlayer;
using CPatchPlayer = CBasePlayer;
