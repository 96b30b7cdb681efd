/*
 * Defines the two shared talk records; both start without a talker.
 */
#include "server/ai_behaviors/response_system.h"

CAI_TimedSemaphore g_FriendlyTalkSemaphore;
CAI_TimedSemaphore g_HostileTalkSemaphore;
