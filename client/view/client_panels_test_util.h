#pragma once
// For the tests of the client's own panels: the in-process host, a folder of
// the tests' own searched first for game files, and the screen at a given size.
#include <filesystem>
#include <fstream>
#include <string>

#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

inline CQvHost& PanelsHost()
{
	CQvHost& host = ClientTestHost();
	static bool added = false;
	if (!added)
	{
		const std::string folder = qv::BinaryDir() + "/test_game/client_panels";
		std::filesystem::create_directories(folder);
		HostFileSystem().AddSearchPath(folder.c_str(), "GAME", true);
		added = true;
	}
	return host;
}

// The client's permanent panel of that name under the root of that type.
template <class T> T* RootChild(int rootType, const char* name)
{
	CHostGui& gui = PanelsHost().Gui();
	panex::PanelHandle root = gui.GetRootPanel(rootType);
	for (int i = 0; i < gui.Tree().GetChildCount(root); ++i)
	{
		panex::PanelHandle child = gui.Tree().GetChild(root, i);
		if (gui.Tree().GetName(child) == std::string(name))
			return static_cast<T*>(panex::GetPanelInterface()->GetPanel(child, panex::GetControlsModuleName()));
	}
	return nullptr;
}

// Writes a file of the tests' game folder (name relative to it).
inline void WriteGameFile(const std::string& name, const std::string& text)
{
	PanelsHost();
	const std::filesystem::path path = qv::BinaryDir() + "/test_game/client_panels/" + name;
	std::filesystem::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

// The screen at a size for the scope, as the client sees it.
class ScopedScreenSize
{
public:
	ScopedScreenSize(int wide, int tall)
	{
		PanelsHost().Gui().GetScreenSize(m_wide, m_tall);
		Set(wide, tall);
	}
	~ScopedScreenSize() { Set(m_wide, m_tall); }
	ScopedScreenSize(const ScopedScreenSize&) = delete;
	ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;

private:
	static void Set(int wide, int tall)
	{
		PanelsHost().Gui().SetScreenSize(wide, tall);
		CacheScreenSize();
	}
	int m_wide = 0, m_tall = 0;
};
