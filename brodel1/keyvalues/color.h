#pragma once

// Four bytes: red, green, blue, alpha.
class Color
{
public:
	Color() : m_c{0, 0, 0, 0} {}
	Color(int r, int g, int b, int a = 255) { SetColor(r, g, b, a); }

	void SetColor(int r, int g, int b, int a = 255)
	{
		m_c[0] = static_cast<unsigned char>(r);
		m_c[1] = static_cast<unsigned char>(g);
		m_c[2] = static_cast<unsigned char>(b);
		m_c[3] = static_cast<unsigned char>(a);
	}

	int r() const { return m_c[0]; }
	int g() const { return m_c[1]; }
	int b() const { return m_c[2]; }
	int a() const { return m_c[3]; }

	unsigned char operator[](int i) const { return m_c[i & 3]; }
	unsigned char& operator[](int i) { return m_c[i & 3]; }

	bool operator==(const Color& o) const
	{
		return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2] && m_c[3] == o.m_c[3];
	}
	bool operator!=(const Color& o) const { return !(*this == o); }

private:
	unsigned char m_c[4];
};
