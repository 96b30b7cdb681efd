// The regression driver: what libFuzzer's own main does with -runs=0, without
// libFuzzer. Every file named on the command line, and every file of every
// folder named there, goes once through the target's entry point, so the
// ordinary test build keeps the seed corpus and the reproducers of fixed faults
// passing with any compiler.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// A target's own end of the run, while every global still stands.
extern "C" __attribute__((weak)) void QvFuzzReplayDone();

namespace
{
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
	FILE* file = std::fopen(path.c_str(), "rb");
	if (!file)
		return false;
	bytes->clear();
	uint8_t chunk[65536];
	for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
		bytes->insert(bytes->end(), chunk, chunk + n);
	const bool ok = !std::ferror(file);
	std::fclose(file);
	return ok;
}

// The regular files a path names: itself, or a folder's files in name order.
void Collect(const std::string& path, std::vector<std::string>* files)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
	{
		files->push_back(path); // reported as unreadable below
		return;
	}
	if (!S_ISDIR(info.st_mode))
	{
		files->push_back(path);
		return;
	}
	std::vector<std::string> inside;
	if (DIR* dir = opendir(path.c_str()))
	{
		while (dirent* entry = readdir(dir))
		{
			std::string child = path + "/" + entry->d_name;
			if (entry->d_name[0] != '.' && stat(child.c_str(), &info) == 0 && S_ISREG(info.st_mode))
				inside.push_back(child);
		}
		closedir(dir);
	}
	std::sort(inside.begin(), inside.end());
	files->insert(files->end(), inside.begin(), inside.end());
}
} // namespace

int main(int argc, char** argv)
{
	if (LLVMFuzzerInitialize)
		LLVMFuzzerInitialize(&argc, &argv);
	std::vector<std::string> files;
	for (int i = 1; i < argc; ++i)
	{
		if (argv[i][0] == '-')
			continue; // libFuzzer's flags, so one command line serves both builds
		Collect(argv[i], &files);
	}
	if (files.empty())
	{
		std::fprintf(stderr, "usage: %s FILE|FOLDER ... (each input goes once through the target)\n", argv[0]);
		return 2;
	}
	std::vector<uint8_t> bytes;
	for (const std::string& path : files)
	{
		if (!ReadFile(path, &bytes))
		{
			std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
			return 1;
		}
		// Named before it runs, so a crash's output says which input it was.
		std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
		// A copy of exactly the input's size (never a null pointer, as libFuzzer
		// gives), so a read past its end is a read past the allocation.
		std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
		std::copy(bytes.begin(), bytes.end(), exact.get());
		LLVMFuzzerTestOneInput(exact.get(), bytes.size());
	}
	if (QvFuzzReplayDone)
		QvFuzzReplayDone();
	std::fprintf(stderr, "%zu inputs replayed\n", files.size());
	return 0;
}
