// The cases scripts/draw-order --self-test reads: it must list each line
// marked "listed" and no other. Never compiled into the game.
#include <cstdlib>
#include <random>

#include "brodel1/math/vector.h"
#include "platform/engine/random.h"
#include "platform/quenlib/random.h"

#define JITTER() Jitter(4.0f)

namespace
{
IUniformRandomStream* stream;
CUniformRandomStream own;

float Jitter(float size) { return stream->RandomFloat(-size, size); }
// Draws once, through Jitter, so a caller's draw is hidden two calls deep.
float Twice(float size) { return Jitter(size) + 1.0f; }
// A vector from several draws, each in a statement of its own.
Vector Spread(float size)
{
	// Separate statements fix the order: x takes the first draw, y the second.
	const float x = Jitter(size);
	const float y = Jitter(size);
	return Vector(x, y, 0.0f);
}
float Plain(float v) { return v * 2.0f; }
// Recursion ending in one draw: Deep(3) goes down to Deep(0), which calls Twice.
float Deep(int n) { return n > 0 ? Deep(n - 1) : Twice(1.0f); }

struct Base
{
	virtual ~Base() = default;
	virtual float Pick() { return 0.0f; }
};
struct Picker : Base
{
	float Pick() override { return RandomFloat(0.0f, 1.0f); }
};
struct Maker
{
	Maker(float, float) {}
};
struct Drawn
{
	// Creating the object is itself a draw, with no visible call where it is used.
	Drawn() : value(RandomInt(0, 3)) {}
	int value;
};
struct Held
{
	Held() : sum(Jitter(1.0f) + Jitter(2.0f)) {} // listed
	float sum;
};
struct Log
{
	Log& operator<<(float) { return *this; }
};

template <class T>
T Scaled(T v)
{
	return v * stream->RandomFloat(0.0f, 1.0f);
}

void Use(float, float) {}
void Use3(float, float, float) {}
} // namespace

// C++ does not fix the order in which a call's arguments or the operands of + and * are evaluated.
// Two draws from one source there can swap values between compilers.
void DrawOrderCases(Base* base, std::mt19937& engine)
{
	Vector a(Jitter(1), Jitter(2), 0); // listed
	// Braces evaluate left to right, unlike the parentheses above.
	Vector b{Jitter(1), Jitter(2), 0};
	Vector c = Vector(Jitter(1), 0, 0) + Spread(2); // listed
	float d = Jitter(1) * Twice(2); // listed
	// The condition is complete before either branch draws, and only one branch runs.
	float e = Jitter(1) > 0.5f ? Jitter(2) : Jitter(3);
	float f = Jitter(1) > Jitter(2) ? 1.0f : 0.0f; // listed
	bool g = Jitter(1) > 0.0f && Jitter(2) > 0.0f;
	float h = (Jitter(1), Jitter(2));
	Use(Plain(1), Jitter(2));
	// The two draws count as separate sources, so neither order changes a value.
	Use(RandomFloat(0, 1), Jitter(2));
	Use(RandomFloat(0, 1), RandomInt(0, 1)); // listed
	Use(own.RandomFloat(), own.RandomFloat()); // listed
	Use(static_cast<float>(rand()), static_cast<float>(std::rand())); // listed
	std::uniform_real_distribution<float> spread(0.0f, 1.0f);
	Use(spread(engine), spread(engine)); // listed
	auto draw = [] { return stream->RandomFloat(0.0f, 1.0f); };
	Use(draw(), Jitter(1)); // listed
	auto inner = [] { Use(Jitter(1), Jitter(2)); }; // listed
	Use(base->Pick(), RandomFloat(0, 1)); // listed
	// The qualified name bypasses the override in Picker, and Base::Pick draws nothing.
	Use(base->Base::Pick(), RandomFloat(0, 1));
	Use(static_cast<float>(Drawn().value), static_cast<float>(RandomInt(0, 1))); // listed
	Use(Scaled(1.0f), Jitter(1)); // listed
	Use(Deep(3), Jitter(1)); // listed
	// Since C++17 the right side of an assignment is evaluated before the left.
	a[static_cast<int>(Jitter(1))] = Jitter(2);
	float arr[2] = {};
	arr[RandomInt(0, 1)] += RandomFloat(0, 1);
	Use3(Jitter(1), Plain(Jitter(2)), 0); // listed
	float k = Jitter(1);
	k = Jitter(2);
	Use(k, Jitter(3));
	Use(Jitter(1) + Jitter(2), 0); // listed
	Maker m(Jitter(1), Jitter(2)); // listed
	Maker n{Jitter(1), Jitter(2)};
	// sizeof does not evaluate its operand, leaving one draw.
	Use(static_cast<float>(sizeof(Jitter(1))), Jitter(2));
	Use(JITTER(), JITTER()); // listed
	// Since C++17 the left operand of << comes first, so a chain draws in reading order.
	Log() << Jitter(1) << Jitter(2);
	Use(RandomFloat(0, 1), own.RandomFloat());
	(void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)inner, (void)m, (void)n, (void)arr;
}
