// qvhost: loads the game libraries the way the engine does and reports what they offer.
#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace
{
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

std::string BinDir(const char* argv0)
{
	std::string path = argv0;
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Probe(const std::string& path)
{
	void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!module)
	{
		fprintf(stderr, "qvhost: cannot load %s: %s\n", path.c_str(), dlerror());
		return false;
	}
	auto factory = reinterpret_cast<CreateInterfaceFn>(dlsym(module, "CreateInterface"));
	printf("qvhost: loaded %s (CreateInterface %s)\n", path.c_str(), factory ? "exported" : "missing");
	dlclose(module);
	return factory != nullptr;
}
} // namespace

int main(int argc, char** argv)
{
	std::string bin = BinDir(argv[0]);
	bool ok = Probe(bin + "/server.so");
	ok = Probe(bin + "/client.so") && ok;
	return ok ? 0 : 1;
}
