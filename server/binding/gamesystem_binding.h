#pragma once
// The server's game systems: after saving and restoring come the tick's hooks, in the
// server's slot order, and the dispatches that run them.
#define QV_GAME_SYSTEM_FRAME_HOOKS                                                                             \
	/* Runs in reverse order so a system may take itself out during the walk. */                              \
	virtual void FrameUpdateReverse() = 0;                                                                     \
	virtual void FrameUpdatePreEntityThink() = 0;                                                              \
	virtual void FrameUpdatePostEntityThink() = 0;                                                             \
	virtual void PreClientUpdate() = 0;

#define QV_BASE_GAME_SYSTEM_FRAME_HOOKS                                                                        \
	void FrameUpdateReverse() override {}                                                                      \
	void FrameUpdatePreEntityThink() override {}                                                               \
	void FrameUpdatePostEntityThink() override {}                                                              \
	void PreClientUpdate() override {}

// Before the entities think; after them the reverse walk, then the post-think hooks;
// before the clients are sent their updates.
#define QV_GAME_SYSTEM_FRAME_DISPATCH                                                                          \
	static void FrameUpdatePreEntityThinkAllSystems();                                                         \
	static void FrameUpdatePostEntityThinkAllSystems();                                                        \
	static void PreClientUpdateAllSystems();

// The dispatches' bodies, over the list's forward and reverse walks.
#define QV_GAME_SYSTEM_FRAME_DISPATCH_BODIES(forward, reverse)                                                 \
	void IGameSystem::FrameUpdatePreEntityThinkAllSystems() { forward(&IGameSystem::FrameUpdatePreEntityThink); } \
	void IGameSystem::FrameUpdatePostEntityThinkAllSystems()                                                   \
	{                                                                                                          \
		reverse(&IGameSystem::FrameUpdateReverse);                                                             \
		forward(&IGameSystem::FrameUpdatePostEntityThink);                                                     \
	}                                                                                                          \
	void IGameSystem::PreClientUpdateAllSystems() { forward(&IGameSystem::PreClientUpdate); }
