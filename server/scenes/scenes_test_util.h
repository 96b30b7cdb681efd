#ifndef QV_SCENES_SCENES_TEST_UTIL_H
#define QV_SCENES_SCENES_TEST_UTIL_H

// Helpers shared by the choreography tests.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ifilesystem.h"
#include "platform/host/host_services.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/ichoreoeventcallback.h"
#include "server/scenes/scenetokenprocessor.h"

namespace scenetest
{

// Records every hand-off as "<kind> <event name> @<time>".
class RecordingCallback : public IChoreoEventCallback
{
public:
	void StartEvent(float t, CChoreoScene*, CChoreoEvent* e) override { Add("start", e, t); }
	void EndEvent(float t, CChoreoScene*, CChoreoEvent* e) override { Add("end", e, t); }
	void ProcessEvent(float t, CChoreoScene*, CChoreoEvent* e) override { Add("process", e, t); }
	bool CheckEvent(float t, CChoreoScene*, CChoreoEvent* e) override
	{
		Add("check", e, t);
		return checkResult;
	}

	std::vector<std::string> calls;
	bool checkResult = true;

	// Calls of one kind only, as event names in order.
	std::vector<std::string> Names(const std::string& kind) const
	{
		std::vector<std::string> out;
		for (const std::string& c : calls)
			if (c.compare(0, kind.size() + 1, kind + " ") == 0)
				out.push_back(c.substr(kind.size() + 1, c.find(" @") - kind.size() - 1));
		return out;
	}

private:
	void Add(const char* kind, CChoreoEvent* e, float t)
	{
		char buf[256];
		snprintf(buf, sizeof(buf), "%s %s @%.2f", kind, e->GetName(), t);
		calls.push_back(buf);
	}
};

// The host's engine services: scene text is cut by their token reader.
inline IEngineServer* TextEngine()
{
	static CHostEngineServer services;
	return &services;
}

inline std::unique_ptr<CChoreoScene> Parse(const std::string& text, bool* complete = nullptr,
										   IChoreoEventCallback* callback = nullptr,
										   const char* filename = "scenes/test.vcd")
{
	CSceneTokenProcessor tokenizer;
	tokenizer.SetBuffer(TextEngine(), text.data(), text.size());
	std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene(filename, callback, &tokenizer, nullptr));
	// The reader stops early only at a token it does not know, which stays current.
	if (complete)
		*complete = tokenizer.CurrentToken()[0] == '\0';
	return scene;
}

inline std::string Write(CChoreoScene& scene)
{
	std::string text;
	scene.WriteToText(text);
	return text;
}

// An in-memory file system: files written are kept by name; names listed in
// readOnly cannot be opened for writing.
class MemoryFileSystem : public IFileSystem
{
public:
	FileRef Open(const char* fileName, const char* options, const char*) override
	{
		lastMode = options;
		if (readOnly.count(fileName))
			return FILESYSTEM_INVALID_HANDLE;
		files[fileName].clear();
		open.push_back(fileName);
		return reinterpret_cast<FileRef>(open.size());
	}
	void Close(FileRef) override {}
	int Read(void*, int, FileRef) override { return 0; }
	int Write(const void* input, int size, FileRef file) override
	{
		const size_t index = reinterpret_cast<size_t>(file);
		if (index == 0 || index > open.size())
			return 0;
		files[open[index - 1]].append(static_cast<const char*>(input), size);
		return size;
	}
	unsigned int Size(FileRef) override { return 0; }
	bool FileExists(const char* fileName, const char*) override { return files.count(fileName) != 0; }

	std::map<std::string, std::string> files;
	std::map<std::string, bool> readOnly;
	std::vector<std::string> open;
	std::string lastMode;
};

} // namespace scenetest

#endif
