// Key-value text as resource, event and scheme files hold it, read both with and
// without escapes. Whatever is kept writes back as text that reads the same, and
// carries over through the binary form byte for byte.
#include <cstring>
#include <memory>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "fuzz/fuzz_support.h"

namespace
{
// Included files, so "#include" and "#base" lines (and a cycle) are followed too.
CMemoryFileSystem& IncludeFiles()
{
	static CMemoryFileSystem* fs = []
	{
		auto* files = new CMemoryFileSystem;
		files->Add("fuzz/inc.txt", "\"inc\" { \"from\" \"include\" \"n\" \"4\" }\n");
		files->Add("fuzz/cycle.txt", "#include \"main.txt\"\n\"cycle\" { \"x\" \"y\" }\n");
		files->Add("fuzz/main.txt", "#include \"cycle.txt\"\n\"main\" { }\n");
		return files;
	}();
	return *fs;
}

std::string SaveText(KeyValues* kv, bool* allWritten)
{
	CByteBuffer buffer(0, 0, true);
	*allWritten = kv->SaveToBuffer(buffer);
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}

std::string SaveBinary(KeyValues* kv)
{
	CByteBuffer buffer;
	QV_FUZZ_CHECK(kv->WriteBinary(buffer));
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	// The reader stops only at the terminator: the copy ends exactly there.
	const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
	std::unique_ptr<char[]> text(new char[length + 1]);
	std::memcpy(text.get(), data, length);
	text[length] = 0;

	for (bool escapes : {false, true})
	{
		KVPtr kv(new KeyValues("unnamed"));
		kv->SetEscapeMode(escapes);
		QV_FUZZ_CHECK(kv->LoadFromBuffer("fuzz/main.txt", text.get(), &IncludeFiles()));
		QV_FUZZ_CHECK(IncludeFiles().openCount == 0);

		bool allWritten = false;
		const std::string written = SaveText(kv.get(), &allWritten);
		if (allWritten)
		{
			KVPtr again = ParseText(written.c_str(), escapes);
			bool againWritten = false;
			QV_FUZZ_CHECK(SaveText(again.get(), &againWritten) == written);
			QV_FUZZ_CHECK(againWritten);
		}

		const std::string binary = SaveBinary(kv.get());
		std::string copy = binary;
		CByteBuffer in(&copy[0], static_cast<int>(copy.size()), false, static_cast<int>(copy.size()));
		KVPtr back(new KeyValues("binary"));
		QV_FUZZ_CHECK(back->ReadBinary(in));
		QV_FUZZ_CHECK(SaveBinary(back.get()) == binary);
	}
	return 0;
}
