#pragma once
// The client's player under the name the shared looping-sound controller uses.
class C_BasePlayer;
using CPatchPlayer = C_BasePlayer;
