#pragma once
// For the toolkit's tests: a host GUI library bound to the toolkit the way the
// client's start-up binds it, with an in-memory game folder and a 1024 x 768 screen.
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/keyvalues/kv_test_util.h"
#include "client/panex/toolkit.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"

// The in-memory game folder as the toolkit sees it, noting each file opened
// and the search path it was opened in.
class CPathNotingFileSystem final : public IFileSystem
{
public:
	explicit CPathNotingFileSystem(CMemoryFileSystem& files) : m_files(files) {}

	struct Opened
	{
		std::string name;
		std::string options;
		std::string pathID; // "" for none
	};
	std::vector<Opened> opened;

	FileRef Open(const char* fileName, const char* options, const char* pathID = nullptr) override
	{
		opened.push_back({fileName ? fileName : "", options ? options : "", pathID ? pathID : ""});
		return m_files.Open(fileName, options, pathID);
	}
	void Close(FileRef file) override { m_files.Close(file); }
	int Read(void* output, int size, FileRef file) override { return m_files.Read(output, size, file); }
	int Write(const void* input, int size, FileRef file) override { return m_files.Write(input, size, file); }
	unsigned int Size(FileRef file) override { return m_files.Size(file); }
	bool FileExists(const char* fileName, const char* pathID = nullptr) override
	{
		return m_files.FileExists(fileName, pathID);
	}

private:
	CMemoryFileSystem& m_files;
};

class CPanexTestEnv
{
public:
	explicit CPanexTestEnv(int wide = 1024, int tall = 768)
	{
		s_current = this;
		gui.SetFileSystem(&files);
		gui.SetScreenSize(wide, tall);
		InterfaceFactoryFn factories[] = {&Factory};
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
		if (strcmp(name, QV_VERSION_FILE_SYSTEM) == 0)
			return static_cast<IFileSystem*>(&s_current->fileSystem);
		return s_current->gui.FindInterface(name);
	}

	CMemoryFileSystem files;
	CPathNotingFileSystem fileSystem{files};
	CHostGui gui;
	bool started = false;

private:
	static inline CPanexTestEnv* s_current = nullptr;
};
