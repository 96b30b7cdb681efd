// The prediction copy: the packed layout, copies by field selection,
// comparisons within tolerance, and the report and watch lines.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/entry/c_descfield.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/prediction_fields.h"
#include "platform/engine/modelinfo.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/datadesc.h"

namespace
{
// The selections PC_NETWORKED_ONLY and PC_NON_NETWORKED_ONLY split fields by this bit.
constexpr uint16_t kNet = 0x100;
// A field with this bit keeps its packed room, but a difference in it does not count as an error.
constexpr uint16_t kNoCheck = 0x400;

// One networked and one plain member, so a selection has to be applied inside an embedded object
// and not to the object as a whole.
struct Inner
{
	int a = 0;
	float b = 0.0f;
};

// One object described by two tables: BaseMap covers speed and count, SampleMap the rest. Both use
// offsets from the start of Sample, so either table can be applied to the same pointer.
struct Sample
{
	float speed = 0.0f;
	int count = 0;
	bool flag = false;
	Vector origin;
	const char* name = nullptr;
	uint32_t handle = 0;
	int secret = 0;
	float loose = 0.0f;
	int skipped = 0;
	Inner inner;
	short shorts[3] = {};
};

// Builds one table entry. count is the number of elements, while bytes is the whole array's size
// for plain types (three shorts give 6) but a single object's size for embedded ones. Members not
// set here stay zero.
fielddesc_t Desc(fieldtype_t type, const char* name, size_t offset, int bytes, uint16_t flags, float tolerance = 0.0f,
				 int count = 1, datadesc_t* embedded = nullptr)
{
	fielddesc_t field{};
	field.fieldType = type;
	field.fieldName = name;
	field.fieldOffset = static_cast<int32_t>(offset);
	field.fieldSize = static_cast<int16_t>(count);
	field.flags = flags;
	field.fieldSizeInBytes = bytes;
	field.fieldTolerance = tolerance;
	field.td = embedded;
	return field;
}

datadesc_t* InnerMap()
{
	// Static because the map points at these entries and callers keep using the returned map; the
	// packed size is also stored in the table between calls.
	static fielddesc_t fields[] = {
		Desc(FIELD_INTEGER, "a", offsetof(Inner, a), 4, kNet),
		Desc(FIELD_FLOAT, "b", offsetof(Inner, b), 4, 0),
	};
	static datadesc_t map = {fields, 2, "Inner", nullptr, 0, 0, 0};
	return &map;
}

// The tolerance of 0.5 on speed is the one the comparison cases below are measured against.
datadesc_t* BaseMap()
{
	static fielddesc_t fields[] = {
		Desc(FIELD_FLOAT, "speed", offsetof(Sample, speed), 4, kNet, 0.5f),
		Desc(FIELD_INTEGER, "count", offsetof(Sample, count), 4, kNet),
	};
	static datadesc_t map = {fields, 2, "Base", nullptr, 0, 0, 0};
	return &map;
}

datadesc_t* SampleMap()
{
	// The entry for inner carries no networked bit, yet its member a is still copied as networked:
	// the flags of the embedded table's own entries decide. The secret entry is private, so it
	// takes no packed room.
	static fielddesc_t fields[] = {
		Desc(FIELD_BOOLEAN, "flag", offsetof(Sample, flag), 1, 0),
		Desc(FIELD_VECTOR, "origin", offsetof(Sample, origin), 12, kNet, 0.125f),
		Desc(FIELD_STRING, "name", offsetof(Sample, name), sizeof(const char*), kNet),
		Desc(FIELD_EHANDLE, "handle", offsetof(Sample, handle), 4, kNet),
		Desc(FIELD_INTEGER, "secret", offsetof(Sample, secret), 4, FDESC_PRIVATE),
		Desc(FIELD_FLOAT, "loose", offsetof(Sample, loose), 4, kNet | kNoCheck),
		Desc(FIELD_EMBEDDED, "inner", offsetof(Sample, inner), sizeof(Inner), 0, 0.0f, 1, InnerMap()),
		Desc(FIELD_SHORT, "shorts", offsetof(Sample, shorts), 6, 0, 0.0f, 3),
	};
	static datadesc_t map = {fields, 8, "Sample", BaseMap(), 0, 0, 0};
	return &map;
}

int PackedOffset(const char* name) { return PredictionFieldOffset(SampleMap(), name); }

// Packs an object, then compares a second object against the packed copy (as received vs predicted).
int CountDifferences(const Sample& received, const Sample& predicted, int selection = PC_EVERYTHING,
					 bool report = false)
{
	// Both buffers have the full packed size, whatever the selection, because skipped fields keep
	// their place in the layout.
	std::vector<uint8_t> net(static_cast<size_t>(PredictionPackedSize(SampleMap())));
	std::vector<uint8_t> pred(net.size());
	PredictionFieldCopier(PC_EVERYTHING, net.data(), true, &received, false).TransferData("save", 1, SampleMap());
	PredictionFieldCopier(PC_EVERYTHING, pred.data(), true, &predicted, false).TransferData("save", 1, SampleMap());
	// The received state is the destination and the prediction the source, which gives the "net"
	// and "pred" sides of a report. The final false turns copying off, so comparing leaves the
	// received buffer as it was.
	return PredictionFieldCopier(selection, net.data(), true, pred.data(), true, true, report, false)
		.TransferData("", 1, SampleMap());
}
} // namespace

// With 8-byte pointers: speed 0, count 4, flag 8, origin 9, name 21, handle 29, loose 33, inner's
// a 37 and b 41, shorts 45. There is no padding, so origin starts at an odd offset right after the
// one-byte flag.
TEST(PredictionCopy, PackedLayoutTakesRealSizesBaseFirstAndSkipsPrivateFields)
{
	const int pointer = static_cast<int>(sizeof(const char*));
	struct Expect
	{
		// "A" is looked up in upper case and lives in the embedded table, which covers both the
		// case-blind match and the descent into embedded entries.
		const char* field;
		int offset;
	} table[] = {
		{"speed", 0}, {"count", 4}, {"flag", 8}, {"origin", 9}, {"name", 21}, {"handle", 21 + pointer},
		{"secret", -1}, {"loose", 25 + pointer}, {"A", 29 + pointer}, {"b", 33 + pointer}, {"shorts", 37 + pointer},
	};
	for (const Expect& e : table)
		EXPECT_EQ(PackedOffset(e.field), e.offset) << e.field;
	// The shorts start at 37 plus a pointer and take 6 bytes, which makes 43 plus a pointer.
	EXPECT_EQ(PredictionPackedSize(SampleMap()), 43 + pointer);
}

TEST(PredictionCopy, CopiesOnlyTheSelectedFieldsBothWays)
{
	Sample source;
	source.speed = 3.0f;
	source.flag = true;
	source.origin = Vector(1, 2, 3);
	source.secret = 99;
	source.inner.a = 7;
	source.inner.b = 8.0f;
	// Setting the last element shows that the whole array is copied, not just its first short.
	source.shorts[2] = 5;
	std::vector<uint8_t> packed(static_cast<size_t>(PredictionPackedSize(SampleMap())));
	PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &source, false).TransferData("save", 1, SampleMap());

	// The values expected in a fresh target after each restore; a zero or false marks a field the
	// selection left alone.
	struct Case
	{
		int selection;
		float speed;
		bool flag;
		int innerA;
		float innerB;
		short lastShort;
	} cases[] = {
		{PC_EVERYTHING, 3.0f, true, 7, 8.0f, 5},
		{PC_NETWORKED_ONLY, 3.0f, false, 7, 0.0f, 0},
		{PC_NON_NETWORKED_ONLY, 0.0f, true, 0, 8.0f, 5},
	};
	for (const Case& c : cases)
	{
		// A new target each round, so nothing restored by the previous selection can pass for a
		// result of this one.
		Sample target;
		// The buffer was saved with every field, so a narrower restore must still step over the
		// fields it skips. Otherwise inner.a would be read from the wrong place and not come back
		// as 7.
		PredictionFieldCopier(c.selection, &target, false, packed.data(), true).TransferData("restore", 1, SampleMap());
		EXPECT_EQ(target.speed, c.speed) << c.selection;
		EXPECT_EQ(target.flag, c.flag) << c.selection;
		EXPECT_EQ(target.inner.a, c.innerA) << c.selection;
		EXPECT_EQ(target.inner.b, c.innerB) << c.selection;
		EXPECT_EQ(target.shorts[2], c.lastShort) << c.selection;
		EXPECT_EQ(target.secret, 0) << "a private field is never packed";
	}
}

TEST(PredictionCopy, DifferencesCountOnlyBeyondTheFieldsTolerance)
{
	// Each change is made to the predicted side alone. The vector tolerance holds per axis: 0.1 on
	// all three passes under 0.125, although the length of that difference is about 0.17.
	struct Case
	{
		const char* what;
		void (*change)(Sample&);
		int errors;
	} cases[] = {
		{"nothing", [](Sample&) {}, 0},
		{"float within 0.5", [](Sample& s) { s.speed += 0.4f; }, 0},
		{"float beyond 0.5", [](Sample& s) { s.speed += 0.6f; }, 1},
		{"vector within 0.125 on every axis", [](Sample& s) { s.origin += Vector(0.1f, -0.1f, 0.1f); }, 0},
		{"vector beyond on one axis", [](Sample& s) { s.origin.z += 0.2f; }, 1},
		{"int", [](Sample& s) { s.count = 1; }, 1},
		{"not-checked field", [](Sample& s) { s.loose = 50.0f; }, 0},
		{"embedded networked int", [](Sample& s) { s.inner.a = 2; }, 1},
		{"handle", [](Sample& s) { s.handle = 0x1234; }, 1},
		{"string text, not pointer", [](Sample& s) { s.name = "other"; }, 1},
		{"two fields", [](Sample& s) { s.count = 1, s.speed = 9.0f; }, 2},
	};
	// The string has its own buffer, so its address differs from the literal's. The "nothing" case
	// then gives 0 only if names are compared by their text.
	static std::string sameText = "walker";
	for (const Case& c : cases)
	{
		Sample received, predicted;
		received.name = "walker";
		predicted.name = sameText.c_str();
		c.change(predicted);
		EXPECT_EQ(CountDifferences(received, predicted), c.errors) << c.what;
	}
	// Selections narrow the comparison as they narrow the copy.
	Sample received, predicted;
	// One plain and one networked field differ, so each selection must see exactly one of them.
	// Both names are null here and count as equal.
	predicted.flag = true;
	predicted.count = 3;
	EXPECT_EQ(CountDifferences(received, predicted, PC_NETWORKED_ONLY), 1);
	EXPECT_EQ(CountDifferences(received, predicted, PC_NON_NETWORKED_ONLY), 1);
}

TEST(PredictionCopy, ReportsEachDifferenceAfterANewlineAndWatchesOneField)
{
	Sample received, predicted;
	received.speed = 2.0f;
	received.origin = Vector(10, 0, 0);
	received.count = 5;
	qv::LogCapture log;
	// Three fields differ, and they are reported in table order with the base first, not in the
	// order they were set above.
	EXPECT_EQ(CountDifferences(received, predicted, PC_EVERYTHING, true), 3);
	// The newline comes once, before the first line, and the number at the start of each line is
	// the running error count. The difference is net minus pred, here 2 - 0.
	EXPECT_EQ(log.Text(), "\n"
						  "001 Base::speed - float differs (net 2.000000 pred 0.000000) diff(2.000000)\n"
						  "002 Base::count - int differs (net 5 pred 0) diff(5)\n"
						  "003 Sample::origin - vec differs (net 10.000000 0.000000 0.000000 - pred 0.000000 "
						  "0.000000 0.000000) delta(10.000000 0.000000 0.000000)\n");

	log.Clear();
	// The watch is static and so applies to every copier, including those made by later tests,
	// until it is reset below.
	PredictionFieldCopier::SetWatch(1, "COUNT");
	PredictionFieldCopier::SetWatchTick(42);
	Sample target;
	std::vector<uint8_t> packed(static_cast<size_t>(PredictionPackedSize(SampleMap())));
	PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &received, false).TransferData("save", 1, SampleMap());
	// The same save for entity 2 must log nothing, as the watch names entity 1.
	PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &received, false).TransferData("save", 2, SampleMap());
	// Reset before the check, so no later transfer logs a watch line.
	PredictionFieldCopier::SetWatch(-1, "");
	EXPECT_EQ(log.Text(), "42 Base count : 5\n") << "only the watched entity's field, named in any case";
}

namespace
{
// Nested objects as the description macros lay them out: an array of them (the byte size is
// one object's, the distance between elements) and one kept behind a pointer.
struct Nested
{
	int before = 0;
	Inner list[3];
	Inner* held = nullptr;
	// Sits after the nested objects, so a wrong packed size for the array or the held object shows
	// up as a wrong value here.
	int after = 0;
};

// For held the offset finds the pointer, while the byte size is that of the Inner it points to.
datadesc_t* NestedMap()
{
	static fielddesc_t fields[] = {
		Desc(FIELD_INTEGER, "before", offsetof(Nested, before), 4, kNet),
		Desc(FIELD_EMBEDDED, "list", offsetof(Nested, list), sizeof(Inner), 0, 0.0f, 3, InnerMap()),
		Desc(FIELD_EMBEDDED, "held", offsetof(Nested, held), sizeof(Inner), FDESC_PTR, 0.0f, 1, InnerMap()),
		Desc(FIELD_INTEGER, "after", offsetof(Nested, after), 4, kNet),
	};
	static datadesc_t map = {fields, 4, "Nested", nullptr, 0, 0, 0};
	return &map;
}
} // namespace

TEST(PredictionCopy, EmbeddedArraysAndObjectsBehindPointersRoundTripElementByElement)
{
	// The held entry takes the 8 bytes of its object, not room for an address. before is at 0, the
	// list elements at 4, 12 and 20, the held object at 28 and after at 36, which makes 40.
	EXPECT_EQ(PredictionPackedSize(NestedMap()), 4 + 3 * 8 + 8 + 4);
	Inner heldSource{40, 41.0f};
	Nested source;
	source.before = 1;
	source.after = 2;
	source.held = &heldSource;
	for (int i = 0; i < 3; ++i)
		source.list[i] = Inner{10 + i, 20.0f + static_cast<float>(i)};
	std::vector<uint8_t> packed(static_cast<size_t>(PredictionPackedSize(NestedMap())));
	PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &source, false).TransferData("save", 1, NestedMap());

	Inner heldTarget;
	Nested target;
	// The restore writes through the target's own pointer, so it needs an object to point to
	// first.
	target.held = &heldTarget;
	PredictionFieldCopier(PC_EVERYTHING, &target, false, packed.data(), true).TransferData("restore", 1, NestedMap());
	EXPECT_EQ(target.before, 1);
	EXPECT_EQ(target.after, 2);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(target.list[i].a, 10 + i) << i;
		EXPECT_EQ(target.list[i].b, 20.0f + static_cast<float>(i)) << i;
	}
	EXPECT_EQ(heldTarget.a, 40);
	EXPECT_EQ(heldTarget.b, 41.0f);
	EXPECT_EQ(target.held, &heldTarget) << "the pointer itself is never copied";

	// A difference in the last element is found there, and only once.
	Nested other = source;
	// The copy shares source's held object, so this 99 against 12 is the only difference between
	// the two buffers.
	other.list[2].a = 99;
	std::vector<uint8_t> otherPacked(packed.size());
	PredictionFieldCopier(PC_EVERYTHING, otherPacked.data(), true, &other, false).TransferData("save", 1, NestedMap());
	EXPECT_EQ(PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, otherPacked.data(), true, true, false, false)
				  .TransferData("", 1, NestedMap()),
			  1);

	// Entity to entity: each side's object is found through its own pointer.
	Inner heldCopy;
	Nested copy;
	copy.held = &heldCopy;
	// Neither side is packed, so both are walked by their in-memory offsets.
	PredictionFieldCopier(PC_EVERYTHING, &copy, false, &source, false).TransferData("copy", 1, NestedMap());
	EXPECT_EQ(copy.list[2].a, 12);
	EXPECT_EQ(heldCopy.a, 40);
	EXPECT_EQ(copy.held, &heldCopy);

	// Differences outside and behind the pointer make one report with one running count.
	Inner heldPredicted{45, 41.0f};
	// Only a differs behind the pointer, 45 against 40; b is kept equal so that it adds no line.
	Nested predicted = source;
	predicted.held = &heldPredicted;
	predicted.before = 3;
	qv::LogCapture log;
	// Here the source is the live object, compared directly against the packed buffer without
	// being packed first.
	EXPECT_EQ(PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &predicted, false, true, true, false)
				  .TransferData("", 1, NestedMap()),
			  2);
	// The count runs on from 001 to 002 into the embedded table, which gives its own class name,
	// and the leading newline is not repeated.
	EXPECT_EQ(log.Text(), "\n"
						  "001 Nested::before - int differs (net 1 pred 3) diff(-2)\n"
						  "002 Inner::a - int differs (net 40 pred 45) diff(-5)\n");
}

namespace
{
struct Modelled
{
	int model = 0;
};

// FDESC_MODELINDEX makes an integer print with its model's name, while it is still compared as a
// number.
datadesc_t* ModelledMap()
{
	static fielddesc_t fields[] = {
		Desc(FIELD_INTEGER, "model", offsetof(Modelled, model), 4, kNet | FDESC_MODELINDEX),
	};
	static datadesc_t map = {fields, 1, "Modelled", nullptr, 0, 0, 0};
	return &map;
}

// Two models, by path; every other index names none.
class TwoModels final : public IModelInfo
{
public:
	const model_t* GetModel(int index) override
	{
		// The handle is really the address of the path's slot in m_names, cast to the engine's
		// type. GetModelName casts it back, so only pointers from here may be passed to it.
		return index == 1 || index == 2 ? reinterpret_cast<const model_t*>(&m_names[index - 1]) : nullptr;
	}
	int GetModelIndex(const char*) const override { return -1; }
	const char* GetModelName(const model_t* model) const override
	{
		return *reinterpret_cast<const char* const*>(model);
	}
	int GetModelType(const model_t*) const override { return 3; }
	const StudioHdr* GetStudiomodel(const model_t*) override { return nullptr; }
	void GetModelBounds(const model_t*, Vector&, Vector&) const override {}
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }

private:
	// One path has forward slashes and an extension, the other a backslash and no extension; both
	// must come down to the bare file name.
	const char* m_names[2] = {"models/props/crate.mdl", "models\\barrel"};
};
} // namespace

TEST(PredictionCopy, ModelIndicesAreReportedAndWatchedByTheModelsFileName)
{
	TwoModels models;
	// The engine's model table is a global, so the previous one is kept and put back at the end.
	// EXPECT checks carry on after a failure, so that line is still reached.
	IModelInfo* saved = modelinfo;
	modelinfo = &models;
	// Indices 7 and -1 name no model and leave nothing after the arrow. The difference stays
	// numeric, for example 2 - 7 = -5.
	struct Case
	{
		int net, pred;
		const char* line;
	} cases[] = {
		{1, 2, "001 Modelled::model - int differs (net integer (1->crate) pred integer (2->barrel)) diff(-1)\n"},
		{2, 7, "001 Modelled::model - int differs (net integer (2->barrel) pred integer (7->)) diff(-5)\n"},
		{-1, 1, "001 Modelled::model - int differs (net integer (-1->) pred integer (1->crate)) diff(-2)\n"},
	};
	for (const Case& c : cases)
	{
		Modelled received, predicted;
		received.model = c.net;
		predicted.model = c.pred;
		std::vector<uint8_t> packed(static_cast<size_t>(PredictionPackedSize(ModelledMap())));
		PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &received, false).TransferData("save", 1, ModelledMap());
		// Captured anew for each case, so the text holds this comparison's report alone.
		qv::LogCapture log;
		EXPECT_EQ(PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &predicted, false, true, true, false)
					  .TransferData("", 1, ModelledMap()),
				  1);
		EXPECT_EQ(log.Text(), std::string("\n") + c.line);
	}

	Modelled watched;
	watched.model = 1;
	std::vector<uint8_t> packed(static_cast<size_t>(PredictionPackedSize(ModelledMap())));
	PredictionFieldCopier::SetWatch(3, "model");
	PredictionFieldCopier::SetWatchTick(9);
	qv::LogCapture log;
	PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &watched, false).TransferData("save", 3, ModelledMap());
	PredictionFieldCopier::SetWatch(-1, "");
	EXPECT_EQ(log.Text(), "9 Modelled model : integer (1->crate)\n");

	// packed still holds the watched model index 1, which is now compared with 2 while there is no
	// table to look names up in.
	modelinfo = nullptr;
	log.Clear();
	Modelled other;
	other.model = 2;
	EXPECT_EQ(PredictionFieldCopier(PC_EVERYTHING, packed.data(), true, &other, false, true, true, false)
				  .TransferData("", 1, ModelledMap()),
			  1);
	EXPECT_EQ(log.Text(), "\n001 Modelled::model - int differs (net integer (1->) pred integer (2->)) diff(-1)\n")
		<< "without the engine's model table only the numbers show";
	modelinfo = saved;
}

// An entry that overrides its base's field of the same name is the one compared: one difference,
// named by the overriding table; the base's entry still takes its packed room.
TEST(PredictionCopy, AnOverridingEntryStandsForTheBasesField)
{
	// It has the same name and offset as the base's count, so both entries describe one member of
	// Sample.
	static fielddesc_t fields[] = {
		Desc(FIELD_INTEGER, "count", offsetof(Sample, count), 4, kNet | FDESC_OVERRIDE),
	};
	static datadesc_t derived = {fields, 1, "Derived", BaseMap(), 0, 0, 0};
	Sample received, predicted;
	received.count = 1;
	predicted.count = 2;
	std::vector<uint8_t> net(static_cast<size_t>(PredictionPackedSize(&derived)));
	std::vector<uint8_t> pred(net.size());
	// speed at 0, the base's count at 4 and the overriding count at 8, 4 bytes each.
	EXPECT_EQ(net.size(), 12u) << "the base's two fields and the overriding one";
	PredictionFieldCopier(PC_EVERYTHING, net.data(), true, &received, false).TransferData("save", 1, &derived);
	PredictionFieldCopier(PC_EVERYTHING, pred.data(), true, &predicted, false).TransferData("save", 1, &derived);
	qv::LogCapture log;
	EXPECT_EQ(PredictionFieldCopier(PC_EVERYTHING, net.data(), true, pred.data(), true, true, true, false)
				  .TransferData("", 1, &derived),
			  1);
	// The total of 1 does not tell which entry was compared, so the class name in the report is
	// checked as well.
	EXPECT_NE(log.Text().find("Derived::count"), std::string::npos) << log.Text();
	EXPECT_EQ(log.Text().find("Base::count"), std::string::npos) << log.Text();
	// The base alone still compares its own.
	EXPECT_EQ(CountDifferences(received, predicted), 1);
}
