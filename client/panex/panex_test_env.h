#pragma once
// For the toolkit's tests: a host GUI library bound to the toolkit the way the
// client's start-up binds it, with an in-memory game folder and a 1024 x 768 screen.
#include <cstring>

#include "brodel1/keyvalues/kv_test_util.h"
#include "client/panex/toolkit.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"

class CPanexTestEnv
{
public:
	explicit CPanexTestEnv(int wide = 1024, int tall = 768)
	{
		s_current = this;
		gui.SetFileSystem(&files);
		gui.SetScreenSize(wide, tall);
		CreateInterfaceFn factories[] = {&Factory};
		started = panex::InitToolkitInterfaces("CLIENT", factories, 1);
	}
	~CPanexTestEnv()
	{
		gui.Core().Shutdown();
		s_current = nullptr;
	}
	CPanexTestEnv(const CPanexTestEnv&) = delete;
	CPanexTestEnv& operator=(const CPanexTestEnv&) = delete;

	// The screen's root, under which panels show, think and take input.
	panex::PanelHandle Root() { return gui.Surface().GetEmbeddedPanel(); }
	void Frame(double seconds = 0.0)
	{
		gui.AdvanceTime(seconds);
		gui.RunFrame();
	}

	static void* Factory(const char* name, int* returnCode)
	{
		if (!s_current || !name)
			return nullptr;
		if (strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
			return static_cast<IFileSystem*>(&s_current->files);
		return s_current->gui.FindInterface(name);
	}

	CMemoryFileSystem files;
	CHostGui gui;
	bool started = false;

private:
	static inline CPanexTestEnv* s_current = nullptr;
};
