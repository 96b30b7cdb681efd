// Material proxies as the host's material system drives them: made by name
// from a material file's "Proxies" block, started once with their keys and
// bound at a time the test sets on the client's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "client/effects/particlemgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/c_func_conveyor.h"
#include "client/materialproxies/entity_proxies.h"
#include "client/materialproxies/proxybase.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"

namespace
{
// Each test gets its own material folder, a new material system and a clock it can set through
// m_globals. Bind writes a material file, loads it and binds it, which runs its proxies; the test
// then reads the variables back with Var.
class MaterialProxiesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The test's name is part of the path, so tests do not read each other's material files.
		m_folder = ::testing::TempDir() + "proxies_game_" +
				   ::testing::UnitTest::GetInstance()->current_test_info()->name();
		ASSERT_EQ(std::system(("mkdir -p " + m_folder + "/materials/demo").c_str()), 0);
		// Paths left from elsewhere are dropped first, so materials are found in this test's
		// folder alone.
		HostFileSystem().RemoveAllSearchPaths();
		HostFileSystem().AddSearchPath(m_folder.c_str(), "GAME");
		m_materials.reset(new CHostMaterialSystem);
		// Proxies are asked for by name through CreateInterface, so these tests cover the
		// registered names as well as the classes.
		m_materials->SetProxyFactory(CreateInterface);
		// The proxies take the current time and frame time from here, so the pointer must be set
		// before the first bind.
		g_engineGlobals = &m_globals;
	}
	void TearDown() override
	{
		m_materials.reset();
		// m_globals dies with the fixture, so the global must not go on pointing at it.
		g_engineGlobals = nullptr;
		SetMainViewOrigin(Vector(0, 0, 0));
		HostFileSystem().RemoveAllSearchPaths();
	}
	// A material of those variables and proxies, bound once at that time.
	IMaterial* Bind(const std::string& name, const std::string& variables, const std::string& proxies, float time,
					void* bindArg = nullptr)
	{
		// The stream is a temporary: it is destroyed, and the file flushed and closed, at the end
		// of this statement, before the lookup below reads it.
		std::ofstream(m_folder + "/materials/demo/" + name + ".vmt")
			<< "\"Generic\"\n{\n" << variables << "\n\"Proxies\"\n{\n" << proxies << "\n}\n}\n";
		IMaterial* material = m_materials->LookupMaterial(("demo/" + name).c_str(), "Other textures");
		// The clock is set ahead of the bind because the proxies read it while they are bound.
		m_globals.curtime = time;
		m_materials->Bind(material, bindArg);
		return material;
	}
	static IMaterialVar* Var(IMaterial* material, const char* name)
	{
		bool found = false;
		return material->FindMaterialVariable(name, &found, false);
	}
	// Applies the first two rows of the matrix to the column (x, y, 0, 1), so m[3] and m[7] are
	// the translation and z plays no part.
	static void Transform(IMaterialVar* var, float x, float y, float out[2])
	{
		float m[16];
		var->GetMatrixValue(m);
		out[0] = m[0] * x + m[1] * y + m[3];
		out[1] = m[4] * x + m[5] * y + m[7];
	}

	std::string m_folder;
	std::unique_ptr<CHostMaterialSystem> m_materials;
	ClientGlobals m_globals;
};

// One row of the table below: a material's variables and proxies, the time of its single bind, and
// one variable to compare afterwards.
struct ProxyCase
{
	const char* what;
	const char* variables;
	const char* proxies;
	float time;
	// Proxies the material still holds after the bind. One that failed Init, or whose name is
	// unknown, is not counted, so 0 marks the rows where starting must fail.
	int proxiesBound;
	const char* check; // the variable read back
	int components; // 0: its float value, otherwise that many vector components
	// Components a row leaves out are zero, as in any aggregate with too few initialisers.
	float expect[4];
};

// How a number is written decides which path a row takes: "6" makes an integer variable and "6.0"
// a float, so the Divide rows reach both kinds of division. LinearRamp serves for most input and
// result rows since its sum is plain: with rate 0 the result is initialValue, and at time 1 with
// no initialValue it is the rate.
const ProxyCase kProxyCases[] = {
	// Inputs: constants, variables and their components.
	{"a bracketed input reads that component", R"("$v" "[1 2 3]" "$r" "0.0")",
	 R"("LinearRamp" { "rate" "$v[2]" "resultVar" "$r" })", 1.0f, 1, "$r", 0, {3}},
	{"an index beyond the vector reads 0", R"("$v" "[1 2 3]" "$r" "5.0")",
	 R"("LinearRamp" { "rate" "$v[7]" "initialValue" "1" "resultVar" "$r" })", 1.0f, 1, "$r", 0, {1}},
	{"a text that begins as a number is that number", R"("$r" "0.0")",
	 R"("LinearRamp" { "rate" "2x" "resultVar" "$r" })", 1.0f, 1, "$r", 0, {2}},
	{"a plain number is a constant", R"("$r" "0.0")", R"("LinearRamp" { "rate" "0.5" "resultVar" "$r" })", 3.0f, 1,
	 "$r", 0, {1.5f}},
	{"a bracketed index that is no number reads component 0", R"("$v" "[4 5 6]" "$r" "0.0")",
	 R"("LinearRamp" { "rate" "$v[x]" "resultVar" "$r" })", 1.0f, 1, "$r", 0, {4}},
	{"an input naming a missing variable fails Init", R"("$r" "7.0")",
	 R"("LinearRamp" { "rate" "$nothing" "resultVar" "$r" })", 1.0f, 0, "$r", 0, {7}},
	// Results.
	{"a result component changes only that component", R"("$vec" "[1 2 3]")",
	 R"("LinearRamp" { "rate" "0" "initialValue" "9" "resultVar" "$vec[1]" })", 1.0f, 1, "$vec", 3, {1, 9, 3}},
	{"a whole vector result takes the value in every component", R"("$vec" "[1 2 3]")",
	 R"("LinearRamp" { "rate" "0" "initialValue" "9" "resultVar" "$vec" })", 1.0f, 1, "$vec", 3, {9, 9, 9}},
	{"a result component beyond the vector writes nothing", R"("$vec" "[1 2 3]")",
	 R"("LinearRamp" { "rate" "0" "initialValue" "9" "resultVar" "$vec[3]" })", 1.0f, 1, "$vec", 3, {1, 2, 3}},
	{"an undefined result takes a vector source's kind", R"("$a" "[1 2 3]" "$b" "[1 1 1]" "$r" "")",
	 R"("Add" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 3, {2, 3, 4}},
	{"srcVar2 empty counts as absent", R"("$a" "1.5" "$r" "0.0")",
	 R"("Equals" { "srcVar1" "$a" "srcVar2" "" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {1.5f}},
	{"Add without srcVar2 is never bound", R"("$a" "1.5" "$r" "0.0")",
	 R"("Add" { "srcVar1" "$a" "srcVar2" "" "resultVar" "$r" })", 0.0f, 0, "$r", 0, {0}},
	{"a missing resultVar fails Init", R"("$a" "1.5")", R"("Equals" { "srcVar1" "$a" })", 0.0f, 0, "$a", 0, {1.5f}},
	{"an unknown proxy is skipped, the rest bind", R"("$r" "0.0")",
	 R"("NoSuchProxy" { } "LinearRamp" { "rate" "1" "resultVar" "$r" })", 2.0f, 1, "$r", 0, {2}},
	// Arithmetic.
	{"Subtract", R"("$a" "5.5" "$b" "2.0" "$r" "0.0")",
	 R"("Subtract" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {3.5f}},
	{"Multiply of vectors", R"("$a" "[1 2]" "$b" "[3 4]" "$r" "[0 0]")",
	 R"("Multiply" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 2, {3, 8}},
	{"Divide 6 by 0 gives 6", R"("$a" "6.0" "$b" "0.0" "$r" "0.0")",
	 R"("Divide" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {6}},
	{"integer Divide 6 by 0 gives 6", R"("$a" "6" "$b" "0" "$r" "1")",
	 R"("Divide" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {6}},
	{"integer Divide 7 by 2 gives 3", R"("$a" "7" "$b" "2" "$r" "1")",
	 R"("Divide" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {3}},
	{"vector Divide passes components over 0", R"("$a" "[6 8]" "$b" "[0 2]" "$r" "[0 0]")",
	 R"("Divide" { "srcVar1" "$a" "srcVar2" "$b" "resultVar" "$r" })", 0.0f, 1, "$r", 2, {6, 4}},
	{"Clamp with swapped bounds clamps to 0..1", R"("$a" "5.0" "$r" "0.0")",
	 R"("Clamp" { "srcVar1" "$a" "min" "1" "max" "0" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {1}},
	{"integer Clamp below 0.7 gives 0", R"("$a" "-5" "$r" "1")",
	 R"("Clamp" { "srcVar1" "$a" "min" "0.7" "max" "3.9" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {0}},
	{"integer Clamp above 3.9 gives 3", R"("$a" "10" "$r" "1")",
	 R"("Clamp" { "srcVar1" "$a" "min" "0.7" "max" "3.9" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {3}},
	{"Frac of -0.25 stays", R"("$a" "-0.25" "$r" "0.0")", R"("Frac" { "srcVar1" "$a" "resultVar" "$r" })", 0.0f, 1,
	 "$r", 0, {-0.25f}},
	{"Frac of 2.75", R"("$a" "2.75" "$r" "0.0")", R"("Frac" { "srcVar1" "$a" "resultVar" "$r" })", 0.0f, 1, "$r", 0,
	 {0.75f}},
	{"Abs", R"("$a" "-3.5" "$r" "0.0")", R"("Abs" { "srcVar1" "$a" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {3.5f}},
	{"LessOrEqual with equal sources picks lessEqualVar", R"("$a" "2.0" "$le" "10.0" "$gt" "20.0" "$r" "0.0")",
	 R"("LessOrEqual" { "lessEqualVar" "$le" "greaterVar" "$gt" "srcVar1" "$a" "srcVar2" "$a" "resultVar" "$r" })",
	 0.0f, 1, "$r", 0, {10}},
	{"Exponential", R"("$a" "0.0" "$r" "0.0")",
	 R"("Exponential" { "srcVar1" "$a" "scale" "2" "offset" "1" "maxVal" "5" "resultVar" "$r" })", 0.0f, 1, "$r", 0,
	 {5}},
	// Waveforms.
	{"Sine with period 0 acts as period 1", R"("$r" "0.0")",
	 R"("Sine" { "sinePeriod" "0" "sineMin" "0" "sineMax" "1" "resultVar" "$r" })", 0.25f, 1, "$r", 0, {1}},
	{"Sine at its time offset is the middle", R"("$r" "0.0")",
	 R"("Sine" { "sinePeriod" "4" "sineMin" "2" "sineMax" "6" "timeOffset" "3" "resultVar" "$r" })", 3.0f, 1, "$r",
	 0, {4}},
	{"LinearRamp", R"("$r" "0.0")", R"("LinearRamp" { "rate" "2" "initialValue" "1" "resultVar" "$r" })", 1.5f, 1,
	 "$r", 0, {4}},
	{"GaussianNoise clamps to its bounds", R"("$r" "0.0")",
	 R"("GaussianNoise" { "mean" "9" "minVal" "0" "maxVal" "1" "resultVar" "$r" })", 0.0f, 1, "$r", 0, {1}},
	{"Empty and Dummy start and bind", R"("$r" "0.0")", R"("Empty" { } "Dummy" { })", 0.0f, 2, "$r", 0, {0}},
};

TEST_F(MaterialProxiesTest, ProxiesComputeTheirResultsOnBind)
{
	int index = 0;
	for (const ProxyCase& c : kProxyCases)
	{
		// The trace adds the row's description to a failure message, which would otherwise show
		// only this loop's lines.
		SCOPED_TRACE(c.what);
		// The running number gives each row a file and a material of its own.
		const std::string name = "case" + std::to_string(index++);
		IMaterial* material = Bind(name, c.variables, c.proxies, c.time);
		// The count matters most for rows that expect 0: their variable still holds its starting
		// number, so the value alone would not show whether the proxy ran.
		EXPECT_EQ(m_materials->ProxyCount(("demo/" + name).c_str()), c.proxiesBound);
		IMaterialVar* var = Var(material, c.check);
		// The variable is used right below, so a missing one must end the test here and not merely
		// be recorded.
		ASSERT_NE(var, nullptr);
		if (c.components == 0)
			EXPECT_NEAR(var->GetFloat(), c.expect[0], 1e-4f);
		else
		{
			// The kind is asserted before the components are read, so a result stored as a single
			// float cannot pass for a vector.
			ASSERT_EQ(var->GetType(), MATERIAL_VAR_TYPE_VECTOR);
			EXPECT_EQ(var->ComponentCount(), c.components);
			float values[4] = {0, 0, 0, 0};
			var->GetVector(values, c.components);
			for (int i = 0; i < c.components; ++i)
				EXPECT_NEAR(values[i], c.expect[i], 1e-4f) << "component " << i;
		}
	}
}

TEST_F(MaterialProxiesTest, ABracketedNameIsCutWithinItsRoom)
{
	// Names come from material files: one far longer than the room for it is
	// cut at 255 bytes, never copied beyond.
	const std::string kept = "$" + std::string(254, 'v');
	// The text is 1 + 254 + 400 + 3 = 658 characters long. Its first 255 are exactly the name of
	// the variable, so the cut name still finds it.
	const std::string written = kept + std::string(400, 'w') + "[1]";
	// The long name is given as initialValue, and rate 0 keeps the clock out of the result.
	IMaterial* material = Bind("longname", "\"" + kept + "\" \"[4 5 6]\" \"$r\" \"0.0\"",
							   "\"LinearRamp\" { \"rate\" \"0\" \"initialValue\" \"" + written + "\" \"resultVar\" \"$r\" }",
							   0.0f);
	EXPECT_EQ(m_materials->ProxyCount("demo/longname"), 1);
	// 5 is component 1 of [4 5 6], so the index was honoured although "[1]" stands far beyond the
	// cut.
	EXPECT_FLOAT_EQ(Var(material, "$r")->GetFloat(), 5.0f);
}

TEST_F(MaterialProxiesTest, TextureMatricesTurnAboutTheirCentreOrAxis)
{
	// Two proxies share one material and write to different variables, so a single bind produces
	// both matrices.
	IMaterial* material =
		Bind("transform", R"("$angle" "90.0" "$m" "" "$zero" "[0 0 0]" "$n" "")",
			 R"("TextureTransform" { "rotateVar" "$angle" "resultVar" "$m" }
			    "MatrixRotate" { "axisVar" "$zero" "angle" "90" "resultVar" "$n" })",
			 0.0f);
	// Transform reads the variable as a matrix, so its kind is asserted first.
	ASSERT_EQ(Var(material, "$m")->GetType(), MATERIAL_VAR_TYPE_MATRIX);
	float out[2];
	// No centerVar is given, so the centre is the default (0.5, 0.5), the one point a turn must
	// leave in place.
	Transform(Var(material, "$m"), 0.5f, 0.5f, out);
	EXPECT_NEAR(out[0], 0.5f, 1e-5f);
	EXPECT_NEAR(out[1], 0.5f, 1e-5f) << "the centre stays";
	// Seen from the centre this point is (0.5, 0). A quarter turn makes it (0, 0.5), which is
	// (0.5, 1) once the centre is added back.
	Transform(Var(material, "$m"), 1.0f, 0.5f, out);
	EXPECT_NEAR(out[0], 0.5f, 1e-5f);
	EXPECT_NEAR(out[1], 1.0f, 1e-5f) << "a quarter turn about (0.5, 0.5)";
	// MatrixRotate knows no centre and turns about the origin, so (1, 0) goes to (0, 1).
	Transform(Var(material, "$n"), 1.0f, 0.0f, out);
	EXPECT_NEAR(out[0], 0.0f, 1e-5f);
	EXPECT_NEAR(out[1], 1.0f, 1e-5f) << "a zero axis turns about z";
}

TEST_F(MaterialProxiesTest, ProxiesAreMadeOnceAndReleasedAtLevelEnd)
{
	// Rate 1 from 0 makes the result equal to the time of the bind, so the value tells which bind
	// wrote it last.
	IMaterial* material = Bind("ramp", R"("$r" "0.0")", R"("LinearRamp" { "rate" "1" "resultVar" "$r" })", 1.0f);
	EXPECT_EQ(m_materials->ProxyCount("demo/ramp"), 1);
	m_globals.curtime = 4.0f;
	m_materials->Bind(material, nullptr);
	EXPECT_FLOAT_EQ(Var(material, "$r")->GetFloat(), 4.0f);
	EXPECT_EQ(m_materials->ProxyCount("demo/ramp"), 1) << "one proxy however many binds";
	// Only the proxies go: the material pointer and its variables stay in use below.
	m_materials->ReleaseProxies();
	EXPECT_EQ(m_materials->ProxyCount("demo/ramp"), 0);
	m_globals.curtime = 6.0f;
	// No new lookup is made; binding the same material is enough to have its proxies created
	// again.
	m_materials->Bind(material, nullptr);
	EXPECT_FLOAT_EQ(Var(material, "$r")->GetFloat(), 6.0f) << "the next level's first bind makes it anew";
}

// An entity whose health the test sets.
class HealthyEntity final : public C_BaseEntity
{
public:
	int GetHealth() const override { return m_health; }
	int GetMaxHealth() const override { return m_maxHealth; }
	// Both numbers start at 0, and the row "Health with maximum 0" relies on that: it expects the
	// full scale, so a ratio of 1.
	int m_health = 0;
	int m_maxHealth = 0;
};

// A void pointer carries no type, so the entity is converted to IClientRenderable first. With
// several base classes that part can lie at another address than the entity itself, and the
// receiver must cast back from the same type.
void* BindArgOf(C_BaseEntity& entity) { return static_cast<IClientRenderable*>(&entity); }

// One row for a proxy that draws on the bound entity or the current view. What the rows have in
// common, such as velocity and render alpha, is set in the test that runs them.
struct EntityCase
{
	const char* what;
	const char* variables;
	const char* proxies;
	float time;
	int textureFrameIndex;
	float viewHeight; // the view looks at the entity at the origin from (100, 0, viewHeight)
	const char* check;
	int components;
	float expect[3];
};

// Several results follow from simple sums. TextureScroll at 0.5 a second reaches 1.5 at time 3 and
// -0.5 at time -1, and both wrap to 0.5. AnimatedTexture without a rate runs at 15 frames a
// second: 0.2 s gives frame 3, and 1 s gives 15, which over 10 frames wraps to 5. The lamphalo row
// is seen from (100, 0, 100), at 45 degrees, so it starts from a cosine of 0.7071 and comes to
// about 0.617.
const EntityCase kEntityCases[] = {
	{"TextureScroll at time 3", R"("$t" "[0 0 0]")",
	 R"("TextureScroll" { "textureScrollVar" "$t" "textureScrollRate" "0.5" })", 3.0f, 0, 0, "$t", 3, {0.5f, 0, 0}},
	{"TextureScroll at time -1 counts back from 1", R"("$t" "[0 0 0]")",
	 R"("TextureScroll" { "textureScrollVar" "$t" "textureScrollRate" "0.5" })", -1.0f, 0, 0, "$t", 3,
	 {0.5f, 0, 0}},
	{"TextureScroll at 90 degrees moves t", R"("$t" "[0 0 0]")",
	 R"("TextureScroll" { "textureScrollVar" "$t" "textureScrollRate" "0.25" "textureScrollAngle" "90" })", 1.0f, 0,
	 0, "$t", 3, {0, 0.25f, 0}},
	{"CurrentTime", R"("$r" "0.0")", R"("CurrentTime" { "resultVar" "$r" })", 12.5f, 0, 0, "$r", 0, {12.5f}},
	{"ToggleTexture wraps index 5 of 4 frames to 1", R"("$base" "demo/sign" "$frame" "0" "$frames" "4")",
	 R"("ToggleTexture" { "toggleTextureVar" "$base" "toggleTextureFrameNumVar" "$frame" })", 0.0f, 5, 0, "$frame",
	 0, {1}},
	{"ToggleTexture without wrapping holds index 5 at 4",
	 R"("$base" "demo/sign" "$frame" "0" "$frames" "4")",
	 R"("ToggleTexture" { "toggleTextureVar" "$base" "toggleTextureFrameNumVar" "$frame" "toggleShouldWrap" "0" })",
	 0.0f, 5, 0, "$frame", 0, {4}},
	{"ToggleTexture without wrapping turns index 4 to 0", R"("$base" "demo/sign" "$frame" "2" "$frames" "4")",
	 R"("ToggleTexture" { "toggleTextureVar" "$base" "toggleTextureFrameNumVar" "$frame" "toggleShouldWrap" "0" })",
	 0.0f, 4, 0, "$frame", 0, {0}},
	{"lampbeam seen from the side is opaque", R"("$alpha" "0.0")", R"("lampbeam" { })", 0.0f, 0, 0, "$alpha", 0,
	 {1}},
	{"lamphalo seen 45 degrees down", R"("$alpha" "0.0")", R"("lamphalo" { })", 0.0f, 0, 100, "$alpha", 0,
	 {(0.70710678f - 0.25f) * 1.35f}},
	{"lamphalo seen from the side is hidden", R"("$alpha" "1.0")", R"("lamphalo" { })", 0.0f, 0, 0, "$alpha", 0,
	 {0}},
	{"Shield takes the render alpha unscaled", R"("$translucency" "0.0" "$t" "[0 0 0]")",
	 R"("Shield" { "textureScrollVar" "$t" "textureScrollRate" "0.25" })", 1.0f, 0, 0, "$translucency", 0, {128}},
	{"Shield puts the sine term first", R"("$translucency" "0.0" "$t" "[0 0 0]")",
	 R"("Shield" { "textureScrollVar" "$t" "textureScrollRate" "0.25" })", 1.0f, 0, 0, "$t", 3, {0, 0.25f, 0}},
	{"Health with maximum 0 writes the scale", R"("$r" "0.0")", R"("Health" { "scale" "3" "resultVar" "$r" })", 0.0f,
	 0, 0, "$r", 0, {3}},
	{"EntitySpeed", R"("$r" "0.0")", R"("EntitySpeed" { "resultVar" "$r" })", 0.0f, 0, 0, "$r", 0, {5}},
	{"EntityRandom", R"("$r" "0.0")", R"("EntityRandom" { "scale" "2" "resultVar" "$r" })", 0.0f, 0, 0, "$r", 0,
	 {0.5f}},
	{"Alpha takes the render alpha unscaled", R"("$alpha" "1.0")", R"("Alpha" { })", 0.0f, 0, 0, "$alpha", 0, {128}},
	{"AnimatedTexture at 15 fps shows frame 3 at 0.2 s", R"("$base" "demo/anim" "$frame" "0" "$frames" "10")",
	 R"("AnimatedTexture" { "animatedTextureVar" "$base" "animatedTextureFrameNumVar" "$frame" })", 0.2f, 0, 0,
	 "$frame", 0, {3}},
	{"AnimatedTexture at 15 fps shows frame 5 at 1 s", R"("$base" "demo/anim" "$frame" "0" "$frames" "10")",
	 R"("AnimatedTexture" { "animatedTextureVar" "$base" "animatedTextureFrameNumVar" "$frame" })", 1.0f, 0, 0,
	 "$frame", 0, {5}},
	{"Pupil in darkness falls 0.03 a second", R"("$iris" "demo/eye" "$frame" "0" "$lighting" "0.5" "$frames" "8")",
	 R"("Pupil" { "TextureVar" "$iris" "TextureFrameNumVar" "$frame" })", 0.0f, 0, 0, "$lighting", 0, {0.47f}},
};

TEST_F(MaterialProxiesTest, EntityBoundProxiesReadTheEntityDrawn)
{
	// A frame of one whole second turns a rate into a step, so the pupil row goes from 0.5 to 0.5
	// - 0.03 = 0.47.
	m_globals.frametime = 1.0f;
	int index = 0;
	for (const EntityCase& c : kEntityCases)
	{
		SCOPED_TRACE(c.what);
		// A new entity for each row keeps anything a proxy might change on it from reaching the
		// next.
		HealthyEntity entity;
		// The alpha of 128 is what the Shield and Alpha rows expect back, as 128 and not as a
		// fraction of 255.
		entity.SetRenderColor(255, 255, 255, 128);
		entity.m_iTextureFrameIndex = c.textureFrameIndex;
		// The length of (3, 4, 0) is 5, the number the EntitySpeed row expects.
		entity.SetLocalVelocity(Vector(3, 4, 0));
		entity.m_flProxyRandomValue = 0.25f;
		// The lamps read the view being drawn; the main view stands elsewhere.
		SetMainViewOrigin(Vector(0, 0, 5000));
		// A yaw of 180 turns the view from x = 100 back towards the origin, where the entity
		// stands. The view has to be current while the material is bound, since that is when the
		// lamps read it.
		BeginCurrentView(VIEW_ID_MAIN, Vector(100, 0, c.viewHeight), QAngle(0, 180, 0));
		const std::string name = "entity" + std::to_string(index++);
		IMaterial* material = Bind(name, c.variables, c.proxies, c.time, BindArgOf(entity));
		// The count is settled first, as a proxy that never started would make the value below
		// meaningless.
		ASSERT_EQ(m_materials->ProxyCount(("demo/" + name).c_str()), 1);
		IMaterialVar* var = Var(material, c.check);
		ASSERT_NE(var, nullptr);
		if (c.components == 0)
			EXPECT_NEAR(var->GetFloat(), c.expect[0], 1e-4f);
		else
		{
			float values[3] = {0, 0, 0};
			var->GetVector(values, 3);
			for (int i = 0; i < 3; ++i)
				EXPECT_NEAR(values[i], c.expect[i], 1e-4f) << "component " << i;
		}
		EndCurrentView();
	}
}

TEST_F(MaterialProxiesTest, EntityProxiesWithoutAnEntityChangeNothing)
{
	// Bind's last argument is left at null, so these proxies have no entity to read.
	IMaterial* material =
		Bind("noentity", R"("$r" "7.0" "$alpha" "0.5")",
			 R"("Health" { "resultVar" "$r" } "EntitySpeed" { "resultVar" "$r" } "lampbeam" { })", 0.0f);
	// All three start and are kept: the lack of an entity shows only at bind, where they leave the
	// values 7 and 0.5 alone.
	EXPECT_EQ(m_materials->ProxyCount("demo/noentity"), 3);
	EXPECT_FLOAT_EQ(Var(material, "$r")->GetFloat(), 7.0f);
	EXPECT_FLOAT_EQ(Var(material, "$alpha")->GetFloat(), 0.5f);
	// Both variables that the keys name are there, so $lighting is the one thing missing.
	Bind("nolighting", R"("$iris" "demo/eye" "$frame" "0")",
		 R"("Pupil" { "TextureVar" "$iris" "TextureFrameNumVar" "$frame" })", 0.0f);
	EXPECT_EQ(m_materials->ProxyCount("demo/nolighting"), 0) << "a pupil needs $lighting";
}

TEST_F(MaterialProxiesTest, AnimationWithoutWrapStopsOnItsLastFrame)
{
	// The frame time tells the proxy how far back the last bind lies: 1.005 - 0.015 = 0.99 s, or
	// 9.9 frames at 10 a second. That is how it can notice that the end was passed between two
	// binds.
	m_globals.frametime = 0.015f;
	const char* variables = R"("$base" "demo/anim" "$frame" "0" "$frames" "10")";
	const char* proxies = R"("AnimatedTexture" { "animatedTextureVar" "$base" "animatedTextureFrameNumVar" "$frame"
	                         "animatedTextureFrameRate" "10" "animationNoWrap" "1" })";
	IMaterial* material = Bind("nowrap", variables, proxies, 0.95f);
	// 0.95 s at 10 frames a second is 9.5, and the fraction is dropped.
	EXPECT_EQ(Var(material, "$frame")->GetInt(), 9);
	m_globals.curtime = 1.005f; // 9.9 frames on the last bind, 10.05 now
	m_materials->Bind(material, nullptr);
	EXPECT_EQ(Var(material, "$frame")->GetInt(), 9) << "held on the last frame, not 0";

	// An entity's own start time, and the one wrap it is told of.
	struct WrapCounter final : public C_BaseEntity
	{
		void TextureAnimationWrapped() override { ++wraps; }
		int wraps = 0;
	} entity;
	// The entity's animation starts at time 10, so the times below are those of the first half
	// plus 10.
	entity.m_flTextureAnimationStartTime = 10.0f;
	const char* entityProxies = R"("AnimatedEntityTexture" { "animatedTextureVar" "$base"
	                              "animatedTextureFrameNumVar" "$frame" "animatedTextureFrameRate" "10"
	                              "animationNoWrap" "1" })";
	IMaterial* own = Bind("entitynowrap", variables, entityProxies, 10.95f, BindArgOf(entity));
	EXPECT_EQ(Var(own, "$frame")->GetInt(), 9);
	// The first bind goes from 9.9 to 10.05 frames and so passes the end. The second goes from
	// 10.05 to 10.2, already beyond it, and must not report another wrap.
	for (float time : {11.005f, 11.02f})
	{
		m_globals.curtime = time;
		m_materials->Bind(own, BindArgOf(entity));
	}
	EXPECT_EQ(entity.wraps, 1) << "the end is passed once";
	m_globals.curtime = 10.25f;
	IMaterial* offset = Bind("offset", variables, R"("AnimatedOffsetTexture" { "animatedTextureVar" "$base"
	                         "animatedTextureFrameNumVar" "$frame" "animatedTextureFrameRate" "10" })", 10.25f,
	                         BindArgOf(entity));
	EXPECT_EQ(Var(offset, "$frame")->GetInt(), 2) << "from the entity's start time";

	m_globals.frametime = 0.0f;
	IMaterial* wrapping = Bind("wrap", variables, R"("AnimatedTexture" { "animatedTextureVar" "$base"
	                           "animatedTextureFrameNumVar" "$frame" "animatedTextureFrameRate" "10" })", 1.05f);
	// 1.05 s is 10.5 frames, half a frame into the second round of 10, hence frame 0.
	EXPECT_EQ(Var(wrapping, "$frame")->GetInt(), 0) << "wrapping starts again";
}

TEST_F(MaterialProxiesTest, ConveyorScrollFollowsTheBeltSpeedAndCamoNeverBinds)
{
	// At speed 64 the texture moves 0.5 a second, which is the speed over 128. After half a second
	// the offset is -0.25, which wraps to 0.75; a belt running backwards gives 0.25 instead.
	struct
	{
		float speed, time, s;
	} const cases[] = {
		{64.0f, 0.5f, 0.75f}, // forwards: s runs back at 0.5 a second
		{64.0f, 1.0f, 0.5f},
		{-64.0f, 0.5f, 0.25f},
		{0.0f, 3.0f, 0.0f},
	};
	int index = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.speed);
		C_FuncConveyor belt;
		belt.m_flConveyorSpeed = c.speed;
		const std::string name = "belt" + std::to_string(index++);
		IMaterial* material = Bind(name, R"("$offset" "[0 0 0]")",
								   R"("ConveyorScroll" { "textureScrollVar" "$offset" })", c.time, BindArgOf(belt));
		float values[3];
		Var(material, "$offset")->GetVector(values, 3);
		EXPECT_NEAR(values[0], c.s, 1e-5f);
		EXPECT_NEAR(values[1], 0.0f, 1e-5f);
	}
	// This is an entity but no conveyor, so ConveyorScroll starts and is bound, yet finds no belt
	// speed to use.
	HealthyEntity wall;
	// The offset starts at 0.3, so an offset that was reset to 0 would show up as well.
	IMaterial* material = Bind("notabelt", R"("$offset" "[0.3 0 0]")",
							   R"("ConveyorScroll" { "textureScrollVar" "$offset" } "Camo" { })", 0.5f, BindArgOf(wall));
	EXPECT_EQ(m_materials->ProxyCount("demo/notabelt"), 1) << "Camo is released unbound";
	EXPECT_FLOAT_EQ(Var(material, "$offset")->GetFloat(), 0.3f) << "only a conveyor scrolls";
}

TEST_F(MaterialProxiesTest, MaterialModifyControlsSetTheirParentsMaterial)
{
	// Controls find their material through this global, so it is set before OnDataChanged runs. It
	// is cleared at the end because the fixture destroys the system behind it.
	materials = m_materials.get();
	std::ofstream(m_folder + "/materials/demo/screen.vmt")
		<< R"("Generic" { "$glow" "0.0" "$tint" "[1 1 1]" "Proxies" { "MaterialModify" { } } })";
	// Listed entities, so that they have handles to link parent and child by.
	auto* screen = new HealthyEntity;
	// Registered entities are made with new and belong to the entity list, which lets go of them
	// near the end of the test.
	screen->InitializeAsClientEntity(nullptr, 0);
	// Only the first control may have an effect. The others try an empty value, another material's
	// name and a variable the material does not have.
	const struct
	{
		const char* material;
		const char* var;
		const char* value;
	} controls[] = {
		{"demo/screen", "$glow", "0.75"},
		{"demo/screen", "$tint", ""}, // an empty value changes nothing
		{"demo/other", "$tint", "[0 0 0]"}, // another material's control
		{"demo/screen", "$nothing", "5"},
	};
	for (const auto& c : controls)
	{
		auto* made = new C_MaterialModifyControl;
		made->InitializeAsClientEntity(nullptr, 0);
		C_MaterialModifyControl& control = *made;
		strcpy(control.m_szMaterialName, c.material);
		strcpy(control.m_szMaterialVar, c.var);
		strcpy(control.m_szMaterialVarValue, c.value);
		// The three texts must be in place before this call, as it is here that the control looks
		// its material up, once.
		control.OnDataChanged(UPDATE_KIND_CREATED);
		// The parent link is how the proxy gets from the screen being drawn to the controls that
		// apply to it.
		control.SetParent(screen);
	}
	IMaterial* material = m_materials->LookupMaterial("demo/screen", "Other textures");
	// One bind has to go through the four children and take the change from the one that fits.
	m_materials->Bind(material, BindArgOf(*screen));
	EXPECT_EQ(m_materials->ProxyCount("demo/screen"), 1);
	// The control holds the text "0.75", and the variable reads back as that number.
	EXPECT_FLOAT_EQ(Var(material, "$glow")->GetFloat(), 0.75f);
	float tint[3];
	Var(material, "$tint")->GetVector(tint, 3);
	EXPECT_FLOAT_EQ(tint[0], 1.0f) << "neither the empty value nor the other material's control";
	g_EntityList.ReleaseAllEntities();
	materials = nullptr;
}

// These functions take plain numbers, so no fixture, material or entity is needed.
TEST(MaterialProxyMath, ScrollsGazeAndPupils)
{
	float s = 0.0f, t = 0.0f;
	// 1 a second at time -1 gives exactly -1, the edge where adding 1 to a negative remainder
	// would be wrong.
	ScrollOffsets(1.0f, 0.0f, -1.0f, s, t);
	EXPECT_FLOAT_EQ(s, 0.0f) << "an offset of exactly -1 becomes 0";
	// 0.5 times 3 is 1.5, and only the fraction is kept.
	ScrollOffsets(0.5f, 0.0f, 3.0f, s, t);
	EXPECT_FLOAT_EQ(s, 0.5f);
	EXPECT_FLOAT_EQ(t, 0.0f);

	const Vector eye(0, 0, 0);
	// Zero angles look along the positive x axis, so the three points below lie ahead, to the side
	// and behind.
	const QAngle east(0, 0, 0);
	EXPECT_NEAR(PlayerViewValue(eye, east, Vector(50, 0, 0), 2.0f), 2.0f, 1e-5f) << "ahead";
	EXPECT_NEAR(PlayerViewValue(eye, east, Vector(0, 50, 0), 2.0f), 0.0f, 1e-5f) << "at right angles";
	EXPECT_NEAR(PlayerViewValue(eye, east, Vector(-50, 0, 0), 2.0f), -2.0f, 1e-5f) << "behind";

	EXPECT_FLOAT_EQ(PupilStep(0.5f, 0.0f, 0.1f, 0.03f, 1.0f), 0.47f) << "darkness opens it slowly";
	EXPECT_FLOAT_EQ(PupilStep(0.5f, 1.0f, 0.1f, 0.03f, 1.0f), 0.6f) << "full light closes it faster";
	EXPECT_FLOAT_EQ(PupilStep(0.5f, 0.52f, 0.1f, 0.03f, 1.0f), 0.52f) << "never past the target";
	// 8 times 1.0 is 8, one more than the last frame, so this checks the upper limit.
	EXPECT_EQ(PupilFrame(8, 1.0f), 7);
	EXPECT_EQ(PupilFrame(8, 0.0f), 0);
	EXPECT_EQ(PupilFrame(8, 0.5f), 4);
}
} // namespace

TEST_F(MaterialProxiesTest, ParticleSphereProxyHandsOnThePublishedLight)
{
	// Both variables start at 7, which no light set below would give, so an untouched variable can
	// be told from a written one.
	const char* variables = R"("$light_position" "[7 7 7]" "$light_color" "[7 7 7]")";
	IMaterial* material = Bind("sphere", variables, R"("ParticleSphereProxy" { })", 0.0f, nullptr);
	EXPECT_EQ(m_materials->ProxyCount("demo/sphere"), 1);
	float values[3];
	Var(material, "$light_color")->GetVector(values, 3);
	EXPECT_EQ(values[0], 7.0f) << "bound without the manager: nothing set";

	g_ParticleMgr.m_mModelView.Identity();
	// A translation of -10 along z takes the light at (1, 2, 3) to (1, 2, -7).
	g_ParticleMgr.m_mModelView.SetTranslation(Vector(0, 0, -10)); // the view 10 units up
	g_ParticleMgr.m_vDirectionalLightPos = Vector(1, 2, 3);
	g_ParticleMgr.m_vDirectionalLightColor = Vector(0.5f, 0.25f, 1.0f);
	// The colour (0.5, 0.25, 1) times 4 is (2, 1, 4). These numbers are exact in binary, so plain
	// equality will do.
	g_ParticleMgr.m_flDirectionalLightIntensity = 4.0f;
	// The bind argument is the particle manager itself here, not an entity's renderable.
	m_materials->Bind(material, &g_ParticleMgr);
	Var(material, "$light_position")->GetVector(values, 3);
	EXPECT_EQ(Vector(values[0], values[1], values[2]), Vector(1, 2, -7)) << "in view space";
	Var(material, "$light_color")->GetVector(values, 3);
	EXPECT_EQ(Vector(values[0], values[1], values[2]), Vector(2, 1, 4)) << "colour x intensity";

	// A material with only one of the two still binds and sets what it has.
	IMaterial* half = Bind("sphere_half", R"("$light_color" "[0 0 0]")", R"("ParticleSphereProxy" { })", 0.0f,
						   &g_ParticleMgr);
	Var(half, "$light_color")->GetVector(values, 3);
	// The blue part is 1 times the intensity of 4, and no light position was needed to get it.
	EXPECT_EQ(values[2], 4.0f);
	// The manager is a global that outlives this test, so the matrix goes back to identity and the
	// intensity to 0, which turns the light's colour black.
	g_ParticleMgr.m_mModelView.Identity();
	g_ParticleMgr.m_flDirectionalLightIntensity = 0.0f;
}
