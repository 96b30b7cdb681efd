#pragma once
// Normally distributed random numbers drawn from a uniform stream (the
// engine's), so they repeat when the engine's stream does.
class IUniformRandomStream;

class CGaussianRandomStream
{
public:
	void AttachToStream(IUniformRandomStream* uniform);
	// Mean 0 and standard deviation 1, scaled; the mean itself without a stream.
	float RandomFloat(float mean = 0.0f, float stddev = 1.0f);

private:
	IUniformRandomStream* m_uniform = nullptr;
	bool m_haveValue = false;
	float m_value = 0.0f;
};

extern CGaussianRandomStream* randomgaussian;
