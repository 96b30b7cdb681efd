#pragma once
// Pi for the game's float maths, one constant instead of a copy in each file.
constexpr float MATH_PI = 3.14159265358979f;
