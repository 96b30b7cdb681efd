#pragma once
// The client's game systems: after saving and restoring come the frame's hooks, in the
// client's slot order, and the dispatches that run them.
#define QV_GAME_SYSTEM_FRAME_HOOKS                                                                             \
	/* Runs in reverse order, before Update, so a system may take itself out during the walk. */              \
	virtual void FrameUpdateReverse() = 0;                                                                     \
	virtual void PreRender() = 0;                                                                              \
	virtual void Update(float frameTime) = 0;

#define QV_BASE_GAME_SYSTEM_FRAME_HOOKS                                                                        \
	void FrameUpdateReverse() override {}                                                                      \
	void PreRender() override {}                                                                               \
	void Update(float frameTime) override {}

// The reverse walk, then Update on each.
#define QV_GAME_SYSTEM_FRAME_DISPATCH                                                                          \
	static void FrameUpdateReverseAllSystems();                                                                \
	static void PreRenderAllSystems();                                                                         \
	static void UpdateAllSystems(float frameTime);

// The dispatches' bodies, over the list's forward and reverse walks. Update is not
// bracketed, and the count is read anew at each step.
#define QV_GAME_SYSTEM_FRAME_DISPATCH_BODIES(forward, reverse)                                                 \
	void IGameSystem::FrameUpdateReverseAllSystems() { reverse(&IGameSystem::FrameUpdateReverse); }            \
	void IGameSystem::PreRenderAllSystems() { forward(&IGameSystem::PreRender); }                              \
	void IGameSystem::UpdateAllSystems(float frameTime)                                                        \
	{                                                                                                          \
		FrameUpdateReverseAllSystems();                                                                        \
		for (int i = 0; i < Systems().Count(); ++i)                                                            \
			Systems()[i]->Update(frameTime);                                                                   \
	}
