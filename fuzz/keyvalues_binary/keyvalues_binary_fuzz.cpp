// A binary key-value record (the form caches and saves keep trees in): refused,
// or read whole, and then written out as a record that reads back the same.
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "fuzz/fuzz_support.h"

namespace
{
// What is read from the copy ends exactly at its end, so any read past it is past the allocation.
KVPtr Read(std::string bytes, bool* ok)
{
	CByteBuffer buffer(&bytes[0], static_cast<int>(bytes.size()), false, static_cast<int>(bytes.size()));
	KVPtr kv(new KeyValues("binary"));
	*ok = kv->ReadBinary(buffer);
	return kv;
}

std::string Write(KeyValues* kv)
{
	CByteBuffer buffer;
	QV_FUZZ_CHECK(kv->WriteBinary(buffer));
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	bool ok = false;
	KVPtr kv = Read(qvfuzz::Text(data, size), &ok);
	if (!ok)
		return 0;
	const std::string again = Write(kv.get());
	bool reread = false;
	KVPtr second = Read(again, &reread);
	QV_FUZZ_CHECK(reread);
	QV_FUZZ_CHECK(Write(second.get()) == again);
	return 0;
}
