#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/testing/qv_testing.h"

namespace
{
struct Module
{
	void* handle = nullptr;
	const char* (*listNames)() = nullptr;
	ConVar* (*shared)() = nullptr;
	ConCommandBase* (*find)(const char*) = nullptr;
	void (*link)(IConCommandBaseAccessor*) = nullptr;

	explicit Module(const char* tag)
	{
		std::string path = qv::BinaryDir() + "/bin/libconvar_test_module_" + tag + ".so";
		// Global scope is the harsh case: only hidden symbols keep the copies apart there.
		handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
		if (!handle)
			return;
		listNames = reinterpret_cast<const char* (*)()>(dlsym(handle, "QvModule_ListNames"));
		shared = reinterpret_cast<ConVar* (*)()>(dlsym(handle, "QvModule_Shared"));
		find = reinterpret_cast<ConCommandBase* (*)(const char*)>(dlsym(handle, "QvModule_Find"));
		link = reinterpret_cast<void (*)(IConCommandBaseAccessor*)>(dlsym(handle, "QvModule_Link"));
	}
	~Module()
	{
		if (handle)
			dlclose(handle);
	}
	bool Ok() const { return handle && listNames && shared && find && link; }
};

struct NameRecorder : IConCommandBaseAccessor
{
	std::vector<std::string> names;
	bool RegisterConCommandBase(ConCommandBase* base) override
	{
		names.push_back(base->GetName());
		return true;
	}
};

bool Has(const std::string& list, const char* name) { return list.find(std::string(name) + ",") != std::string::npos; }
} // namespace

TEST(ConVarModules, TwoLibrariesKeepSeparateLists)
{
	Module a("a"), b("b");
	ASSERT_TRUE(a.Ok()) << dlerror();
	ASSERT_TRUE(b.Ok()) << dlerror();

	std::string namesA = a.listNames(), namesB = b.listNames();
	EXPECT_TRUE(Has(namesA, "module_a")) << namesA;
	EXPECT_TRUE(Has(namesA, "module_shared")) << namesA;
	EXPECT_FALSE(Has(namesA, "module_b")) << namesA;
	EXPECT_TRUE(Has(namesB, "module_b")) << namesB;
	EXPECT_FALSE(Has(namesB, "module_a")) << namesB;
	// Nothing of either reached this program's own list.
	EXPECT_EQ(ConCommandBase::FindByName("module_shared"), nullptr);

	// Same name, two variables, two values.
	ASSERT_NE(a.shared(), b.shared());
	EXPECT_EQ(a.find("module_shared"), a.shared());
	EXPECT_EQ(b.find("module_shared"), b.shared());
	a.shared()->SetValueString("7");
	EXPECT_EQ(a.shared()->GetInt(), 7);
	EXPECT_EQ(b.shared()->GetInt(), 1);

	// Linking one library registers its bases only.
	NameRecorder recorder;
	a.link(&recorder);
	EXPECT_NE(std::find(recorder.names.begin(), recorder.names.end(), "module_a"), recorder.names.end());
	EXPECT_EQ(std::find(recorder.names.begin(), recorder.names.end(), "module_b"), recorder.names.end());
	EXPECT_TRUE(a.shared()->IsRegistered());
	EXPECT_FALSE(b.shared()->IsRegistered());
	a.link(nullptr);
}
