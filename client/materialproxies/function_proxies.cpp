// Arithmetic, comparisons, waveforms, noise and texture matrices computed from
// material variables each time the material is bound.
#include <cfloat>
#include <cmath>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/randomstream.h"
#include "client/materialproxies/proxybase.h"
#include "platform/engine/random.h"

namespace
{
// Vector values pass through arrays of four floats, so a component count is held to 0..4 before it
// serves as a length for them.
int ClampCount(int n) { return n < 0 ? 0 : (n > 4 ? 4 : n); }

// std::trunc rounds towards zero, so the sign survives: 2.75 gives 0.75 and -0.25 stays -0.25.
float Truncated(float value) { return value - std::trunc(value); }

// The arithmetic family: one operation on floats, vectors and integers.
class CBinaryFunctionProxy : public CFunctionProxy
{
public:
	void OnBind(void*) override
	{
		MaterialVarKind type;
		int n = 0;
		// The kind decides which hook does the work. A result that has no kind yet takes a vector
		// source's: [1 2 3] plus [1 1 1] then gives [2 3 4].
		ComputeResultType(type, n);
		switch (type)
		{
		case MATERIAL_VAR_TYPE_FLOAT:
			SetFloatResult(Float(m_pSource1->GetFloat(), Second()));
			break;
		case MATERIAL_VAR_TYPE_VECTOR:
		{
			// The held count bounds the reads, the loop and the write alike. Without a second
			// source b keeps its zeros.
			n = ClampCount(n);
			float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
			m_pSource1->GetVector(a, n);
			if (m_pSource2)
				m_pSource2->GetVector(b, n);
			for (int i = 0; i < n; ++i)
				out[i] = Float(a[i], b[i]);
			m_pResult->SetVector(out, n);
			break;
		}
		case MATERIAL_VAR_TYPE_INT:
			// Integers have a hook of their own because subclasses store them differently: the
			// two-source proxies as floats, the others with SetInt.
			WriteInt(m_pSource1->GetInt(), m_pSource2 ? m_pSource2->GetInt() : 0);
			break;
		default:
			break;
		}
	}

protected:
	// A missing second source counts as 0. The proxies that allow it to be missing ignore the
	// argument.
	float Second() const { return m_pSource2 ? m_pSource2->GetFloat() : 0.0f; }
	virtual float Float(float a, float b) const = 0;
	virtual void WriteInt(int a, int b) = 0;
};

// Add, subtract, multiply and divide need both sources and store integers as floats.
class CTwoSourceProxy : public CBinaryFunctionProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		// OnBind would run without a second source and take it as 0, so this test is what keeps
		// such a proxy from being bound.
		return CFunctionProxy::Init(material, keys) && m_pSource2;
	}

protected:
	// The integer operation ends before the conversion, so 7 divided by 2 is stored as 3.0, not
	// 3.5.
	void WriteInt(int a, int b) override { m_pResult->SetFloat(static_cast<float>(Int(a, b))); }
	virtual int Int(int a, int b) const = 0;
};

class CAddProxy final : public CTwoSourceProxy
{
	float Float(float a, float b) const override { return a + b; }
	int Int(int a, int b) const override { return a + b; }
};

class CSubtractProxy final : public CTwoSourceProxy
{
	float Float(float a, float b) const override { return a - b; }
	int Int(int a, int b) const override { return a - b; }
};

class CMultiplyProxy final : public CTwoSourceProxy
{
	float Float(float a, float b) const override { return a * b; }
	int Int(int a, int b) const override { return a * b; }
};

// A zero divisor passes the dividend through.
class CDivideProxy final : public CTwoSourceProxy
{
	// Vectors come through here one component at a time, so [6 8] over [0 2] gives [6 4].
	float Float(float a, float b) const override { return b == 0.0f ? a : a / b; }
	// INT32_MIN over -1 is passed through as well: its quotient, 2147483648, does not fit in an
	// int and the division would be undefined behaviour.
	int Int(int a, int b) const override { return b == 0 || (b == -1 && a == INT32_MIN) ? a : a / b; }
};

// Nothing is compared here: the first source is copied to the result, in the kind the base class
// settled on.
class CEqualsProxy final : public CBinaryFunctionProxy
{
	float Float(float a, float) const override { return a; }
	void WriteInt(int a, int) override { m_pResult->SetInt(a); }
};

class CFracProxy final : public CBinaryFunctionProxy
{
	float Float(float a, float) const override { return Truncated(a); }
	// A whole number has no fraction, so the integer result is 0 whatever the source.
	void WriteInt(int, int) override { m_pResult->SetInt(0); }
};

class CClampProxy final : public CBinaryFunctionProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CFunctionProxy::Init(material, keys) && m_min.Init(material, keys, "min", 0.0f) &&
			   m_max.Init(material, keys, "max", 1.0f);
	}
	void OnBind(void* bindArg) override
	{
		// The bounds are fetched before the base class computes, because Float and WriteInt read
		// m_lo and m_hi, for vectors once per component. Bounds given the wrong way round are put
		// in order, so min 1 and max 0 turn 5 into 1.
		m_lo = m_min.GetFloat();
		m_hi = m_max.GetFloat();
		if (m_lo > m_hi)
			std::swap(m_lo, m_hi);
		CBinaryFunctionProxy::OnBind(bindArg);
	}

private:
	float Float(float a, float) const override { return a < m_lo ? m_lo : (a > m_hi ? m_hi : a); }
	void WriteInt(int a, int) override
	{
		// The comparison is made in floats, but an integer outside the bounds gets the bound with
		// its fraction cut: with 0.7 to 3.9, -5 becomes 0 and 10 becomes 3.
		const float value = static_cast<float>(a);
		if (value < m_lo)
			m_pResult->SetInt(static_cast<int>(m_lo));
		else if (value > m_hi)
			m_pResult->SetInt(static_cast<int>(m_hi));
		else
			m_pResult->SetInt(a);
	}
	CProxyInput m_min, m_max;
	// These hold the bounds of the current bind only, as OnBind rewrites them each time.
	float m_lo = 0.0f, m_hi = 1.0f;
};

// Always the float magnitude, whatever the result's kind.
class CAbsProxy final : public CFunctionProxy
{
public:
	void OnBind(void*) override { SetFloatResult(std::fabs(m_pSource1->GetFloat())); }
};

class CSineProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CResultProxy::Init(material, keys) && m_period.Init(material, keys, "sinePeriod", 1.0f) &&
			   m_max.Init(material, keys, "sineMax", 1.0f) && m_min.Init(material, keys, "sineMin", 0.0f) &&
			   m_offset.Init(material, keys, "timeOffset", 0.0f);
	}
	void OnBind(void*) override
	{
		float period = m_period.GetFloat();
		// A period of 0 would divide by zero below, so it acts as 1.
		if (period == 0.0f)
			period = 1.0f;
		const float lo = m_min.GetFloat(), hi = m_max.GetFloat();
		// At a time equal to timeOffset the angle is 0 and the wave stands at its middle, rising
		// if the period is positive.
		const float wave = std::sin(2.0f * static_cast<float>(M_PI) * (ProxyCurrentTime() - m_offset.GetFloat()) / period);
		// The wave's -1..1 becomes 0..1 and then lo..hi: with sineMin 2 and sineMax 6, a wave of 0
		// gives 4.
		SetFloatResult(lo + (wave * 0.5f + 0.5f) * (hi - lo));
	}

private:
	CProxyInput m_period, m_max, m_min, m_offset;
};

class CLinearRampProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CResultProxy::Init(material, keys) && m_rate.Init(material, keys, "rate", 1.0f) &&
			   m_initial.Init(material, keys, "initialValue", 0.0f);
	}
	// The value comes from the clock and not from a running sum, so the number of binds in a frame
	// does not matter. Rate 2 from 1 gives 4 at time 1.5.
	void OnBind(void*) override { SetFloatResult(m_initial.GetFloat() + m_rate.GetFloat() * ProxyCurrentTime()); }

private:
	CProxyInput m_rate, m_initial;
};

class CUniformNoiseProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CResultProxy::Init(material, keys) && m_min.Init(material, keys, "minVal", 0.0f) &&
			   m_max.Init(material, keys, "maxVal", 1.0f);
	}
	void OnBind(void*) override
	{
		const float lo = m_min.GetFloat(), hi = m_max.GetFloat();
		// A new number is drawn at each bind, so one material bound twice in a frame can show two
		// values. Without a random stream the result is the lower bound as given.
		SetFloatResult(enginerandom ? enginerandom->RandomFloat(lo, hi) : lo);
	}

private:
	CProxyInput m_min, m_max;
};

// The bounds are copies, so swapping them leaves the caller's values alone; either order gives the
// same range.
float ClampBetween(float value, float lo, float hi)
{
	if (lo > hi)
		std::swap(lo, hi);
	return value < lo ? lo : (value > hi ? hi : value);
}

class CGaussianNoiseProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		// The default limits are the largest finite floats, so no finite number is cut unless the
		// material sets minVal or maxVal.
		return CResultProxy::Init(material, keys) && m_mean.Init(material, keys, "mean", 0.0f) &&
			   m_halfWidth.Init(material, keys, "halfwidth", 1.0f) &&
			   m_min.Init(material, keys, "minVal", -FLT_MAX) && m_max.Init(material, keys, "maxVal", FLT_MAX);
	}
	void OnBind(void*) override
	{
		const float mean = m_mean.GetFloat();
		// Without the generator the mean stands in, and it is still clamped below.
		const float g = randomgaussian ? randomgaussian->RandomFloat(mean, m_halfWidth.GetFloat()) : mean;
		SetFloatResult(ClampBetween(g, m_min.GetFloat(), m_max.GetFloat()));
	}

private:
	CProxyInput m_mean, m_halfWidth, m_min, m_max;
};

class CExponentialProxy final : public CFunctionProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CFunctionProxy::Init(material, keys) && m_scale.Init(material, keys, "scale", 1.0f) &&
			   m_offset.Init(material, keys, "offset", 0.0f) && m_min.Init(material, keys, "minVal", -FLT_MAX) &&
			   m_max.Init(material, keys, "maxVal", FLT_MAX);
	}
	void OnBind(void*) override
	{
		// The offset is added inside the exponent, so it acts as a factor. Source 0, offset 1 and
		// scale 2 give 2e, about 5.44, which a maxVal of 5 cuts to 5.
		const float value = m_scale.GetFloat() * std::exp(m_pSource1->GetFloat() + m_offset.GetFloat());
		SetFloatResult(ClampBetween(value, m_min.GetFloat(), m_max.GetFloat()));
	}

private:
	CProxyInput m_scale, m_offset, m_min, m_max;
};

class CLessOrEqualProxy final : public CFunctionProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		// OnBind uses both choices and the second source unchecked, so Init succeeds only when all
		// three were found.
		bool found = false;
		m_lessEqual = ProxyFindVar(material, keys->GetString("lessEqualVar", ""), true, &found);
		if (!found)
			return false;
		m_greater = ProxyFindVar(material, keys->GetString("greaterVar", ""), true, &found);
		if (!found)
			return false;
		return CFunctionProxy::Init(material, keys) && m_pSource2;
	}
	void OnBind(void*) override
	{
		// An unordered comparison (a NaN) takes the greater choice.
		IMaterialVar* chosen = m_pSource1->GetFloat() <= m_pSource2->GetFloat() ? m_lessEqual : m_greater;
		MaterialVarKind type = m_pResult->GetType();
		int n = m_pResult->ComponentCount();
		// With one component of a vector chosen as the result, a single float is written; taken as
		// a vector, the write would replace the other components too.
		if (type == MATERIAL_VAR_TYPE_VECTOR && m_nResultComponent >= 0)
			type = MATERIAL_VAR_TYPE_FLOAT;
		else if (type == MATERIAL_VAR_TYPE_UNDEFINED)
		{
			// A result with no kind of its own takes the kind and component count of the choice,
			// so the switch below has a case to follow.
			type = chosen->GetType();
			n = chosen->ComponentCount();
		}
		switch (type)
		{
		case MATERIAL_VAR_TYPE_FLOAT:
			SetFloatResult(chosen->GetFloat());
			break;
		case MATERIAL_VAR_TYPE_VECTOR:
		{
			n = ClampCount(n);
			float values[4] = {0, 0, 0, 0};
			chosen->GetVector(values, n);
			m_pResult->SetVector(values, n);
			break;
		}
		case MATERIAL_VAR_TYPE_INT:
			// Integers are stored as floats here, as the two-source arithmetic does.
			m_pResult->SetFloat(static_cast<float>(chosen->GetInt()));
			break;
		default:
			break;
		}
	}

private:
	IMaterialVar* m_lessEqual = nullptr;
	IMaterialVar* m_greater = nullptr;
};

// None without a name; a name the material lacks keeps what the lookup handed back.
IMaterialVar* OptionalVar(IMaterial* material, KeyValues* keys, const char* key)
{
	const char* name = keys->GetString(key, "");
	bool found = false;
	// The condition covers both the name and the material, so without either there is no lookup
	// and the answer is null, which callers take as leave to use their default.
	return *name && material ? material->FindMaterialVariable(name, &found, false) : nullptr;
}

class CTextureTransformProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		// These four may be absent, so whether Init succeeds rests on the result variable alone.
		m_center = OptionalVar(material, keys, "centerVar");
		m_scale = OptionalVar(material, keys, "scaleVar");
		m_rotate = OptionalVar(material, keys, "rotateVar");
		m_translate = OptionalVar(material, keys, "translateVar");
		return CResultProxy::Init(material, keys);
	}
	void OnBind(void*) override
	{
		float c[2] = {0.5f, 0.5f};
		if (m_center)
			m_center->GetVector(c, 2);
		VMatrix m, step;
		// step * m applies step after m, so the product reads as moving the centre to the origin,
		// scaling, turning, moving back and translating. Changing the order would scale or turn
		// about another point.
		MatrixBuildTranslation(m, -c[0], -c[1], 0.0f);
		if (m_scale)
		{
			float s[2] = {1.0f, 1.0f};
			m_scale->GetVector(s, 2);
			MatrixBuildScale(step, s[0], s[1], 1.0f);
			m = step * m;
		}
		if (m_rotate)
		{
			MatrixBuildRotateZ(step, m_rotate->GetFloat());
			m = step * m;
		}
		MatrixBuildTranslation(step, c[0], c[1], 0.0f);
		m = step * m;
		// Added last, so the translation is itself neither scaled nor turned.
		if (m_translate)
		{
			float t[2] = {0.0f, 0.0f};
			m_translate->GetVector(t, 2);
			MatrixBuildTranslation(step, t[0], t[1], 0.0f);
			m = step * m;
		}
		m_pResult->SetMatrix(m.Base());
	}

private:
	IMaterialVar* m_center = nullptr;
	IMaterialVar* m_scale = nullptr;
	IMaterialVar* m_rotate = nullptr;
	IMaterialVar* m_translate = nullptr;
};

class CMatrixRotateProxy final : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		m_axis = OptionalVar(material, keys, "axisVar");
		return m_angle.Init(material, keys, "angle", 0.0f) && CResultProxy::Init(material, keys);
	}
	void OnBind(void*) override
	{
		Vector axis(0.0f, 0.0f, 1.0f);
		if (m_axis)
		{
			float v[3] = {0.0f, 0.0f, 0.0f};
			m_axis->GetVector(v, 3);
			Vector given(v[0], v[1], v[2]);
			// The comparison is on the length the vector had before normalising. An axis shorter
			// than 0.001 gives no usable direction, so the z axis stays.
			if (NormalizeVector(given) >= 0.001f)
				axis = given;
		}
		VMatrix m;
		MatrixBuildRotationAboutAxis(m, axis, m_angle.GetFloat());
		m_pResult->SetMatrix(m.Base());
	}

private:
	IMaterialVar* m_axis = nullptr;
	CProxyInput m_angle;
};

class CEmptyProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial*, KeyValues*) override { return true; }
	void OnBind(void*) override {}
	// The object deletes itself, so it must come from new and must not be used after this call.
	void Release() override { delete this; }
};
} // namespace

QV_MATERIAL_PROXY(CEmptyProxy, "Empty");
QV_MATERIAL_PROXY(CAddProxy, "Add");
QV_MATERIAL_PROXY(CSubtractProxy, "Subtract");
QV_MATERIAL_PROXY(CMultiplyProxy, "Multiply");
QV_MATERIAL_PROXY(CDivideProxy, "Divide");
QV_MATERIAL_PROXY(CClampProxy, "Clamp");
QV_MATERIAL_PROXY(CSineProxy, "Sine");
QV_MATERIAL_PROXY(CEqualsProxy, "Equals");
QV_MATERIAL_PROXY(CFracProxy, "Frac");
QV_MATERIAL_PROXY(CLinearRampProxy, "LinearRamp");
QV_MATERIAL_PROXY(CUniformNoiseProxy, "UniformNoise");
QV_MATERIAL_PROXY(CGaussianNoiseProxy, "GaussianNoise");
QV_MATERIAL_PROXY(CExponentialProxy, "Exponential");
QV_MATERIAL_PROXY(CAbsProxy, "Abs");
QV_MATERIAL_PROXY(CLessOrEqualProxy, "LessOrEqual");
QV_MATERIAL_PROXY(CTextureTransformProxy, "TextureTransform");
QV_MATERIAL_PROXY(CMatrixRotateProxy, "MatrixRotate");
