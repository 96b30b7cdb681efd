#pragma once
// Schemes of the GUI library, read from key-value files of the host's format:
//   Scheme { Colors { NAME "r g b a" } BaseSettings { NAME TEXT }
//            Fonts { NAME { tall N symbol 0|1 underline 0|1 } } Borders { NAME { inset "l t r b" backgroundtype N
//            Left { 1 { color COLOUR offset "a b" } } Right {..} Top {..} Bottom {..} } }
//            Images { FILE { wide N tall N shape solid|corner_tl|corner_tr|corner_br|corner_bl|disc } } }
// A file that cannot be read, or a malformed entry, warns with the file and
// line; the defaults stand (the caller's colour, the font "Default" 16 tall).
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/panex/iimage.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_surface.h"

class CHostGui;
struct CGuiKvNode;

// Orders names without regard to case.
struct CGuiLessNoCase
{
	bool operator()(const std::string& a, const std::string& b) const;
};

class CGuiBorder final : public panex::IBorder
{
public:
	struct Line
	{
		Color color;
		int offsetStart = 0; // pixels left out at the line's start (top or left end)
		int offsetEnd = 0;
	};
	enum Side
	{
		kLeft,
		kTop,
		kRight,
		kBottom,
	};

	CGuiBorder(CHostGui& gui, const std::string& name) : m_gui(gui), m_name(name) {}

	const char* GetName() override { return m_name.c_str(); }
	void Paint(int wide, int tall) override;
	void Paint(int x0, int y0, int x1, int y1) override;
	void Paint(panex::PanelHandle panel) override;
	void GetInset(int& left, int& top, int& right, int& bottom) override;
	int GetBackgroundType() override { return m_backgroundType; }

	int m_inset[4] = {0, 0, 0, 0}; // left, top, right, bottom
	int m_backgroundType = 0;
	std::vector<Line> m_lines[4]; // by side, outermost first

private:
	CHostGui& m_gui;
	std::string m_name;
};

class CGuiScheme final : public panex::ISchemeData
{
public:
	CGuiScheme(CHostGui& gui, const std::string& tag);

	// Replaces the contents with those of the file's tree.
	void Load(const char* fileName, const CGuiKvNode& root);
	const std::string& Tag() const { return m_tag; }
	void SetTag(const std::string& tag) { m_tag = tag; }
	const std::string& FileName() const { return m_fileName; }

	const char* GetResourceString(const char* name) override;
	panex::IBorder* GetBorder(const char* name) override;
	panex::HFont GetFont(const char* name, bool proportional = false) override;
	const char* GetFontName(panex::HFont font) override;
	Color GetColor(const char* name, Color defaultColor) override;

private:
	// GetColor's search: the colour a name finds, false where it finds none.
	bool FindColor(const char* name, Color& color);
	// "r g b" or "r g b a" numbers; false for anything else.
	static bool ParseColor(const std::string& text, Color& color);
	void LoadColors(const char* fileName, const CGuiKvNode& block);
	void LoadSettings(const char* fileName, const CGuiKvNode& block);
	void LoadFonts(const char* fileName, const CGuiKvNode& block);
	void LoadBorders(const char* fileName, const CGuiKvNode& block);
	void LoadImages(const char* fileName, const CGuiKvNode& block);

	CHostGui& m_gui;
	std::string m_tag;
	std::string m_fileName;
	std::map<std::string, Color, CGuiLessNoCase> m_colors;
	std::map<std::string, std::string, CGuiLessNoCase> m_settings;
	std::map<std::string, CGuiFontStyle, CGuiLessNoCase> m_fonts;
	std::map<std::string, std::unique_ptr<CGuiBorder>, CGuiLessNoCase> m_borders;
	// Panels ask for the same few colours every frame, most by a name the tables do not hold
	// (spelled out, or missing): each name's answer is kept, as given, until the next Load.
	struct ColorAnswer
	{
		bool found;
		Color color;
	};
	std::unordered_map<std::string_view, ColorAnswer> m_colorAnswers;
	std::deque<std::string> m_colorAnswerNames; // the keys' text
};

// An image of the scheme: a texture drawn at its own position in its colour.
class CGuiImage final : public panex::IImage
{
public:
	CGuiImage(CHostGui& gui, const char* fileName);

	void Paint() override;
	void SetPos(int x, int y) override;
	void GetContentSize(int& wide, int& tall) override;
	void GetSize(int& wide, int& tall) override;
	void SetSize(int wide, int tall) override;
	void SetColor(Color color) override { m_color = color; }

private:
	CHostGui& m_gui;
	int m_texture;
	int m_x = 0, m_y = 0, m_wide, m_tall;
	Color m_color{255, 255, 255, 255};
};

class CGuiSchemeManager final : public panex::IScheme
{
public:
	static constexpr int kReferenceTall = 480;

	explicit CGuiSchemeManager(CHostGui& gui);
	~CGuiSchemeManager();

	panex::HScheme LoadSchemeFromFile(const char* fileName, const char* tag) override;
	// Reads scheme text directly (tests and tools).
	panex::HScheme LoadSchemeFromText(const char* fileName, const std::string& text, const char* tag);
	panex::HScheme GetDefaultScheme() override;
	panex::HScheme GetScheme(const char* tag) override;
	panex::ISchemeData* GetSchemeData(panex::HScheme scheme) override;
	panex::IImage* GetImage(const char* imageName, bool hardwareFiltered) override;
	int ScaleProportional(int normalizedValue) override;
	int NormalizeProportional(int scaledValue) override;
	// Schemes read from text keep what they have; the others read their files again.
	void ReloadSchemes() override;
	int ReloadCount() const { return m_reloads; }

private:
	panex::HScheme Install(const char* fileName, const CGuiKvNode& root, const char* tag);

	CHostGui& m_gui;
	std::vector<std::unique_ptr<CGuiScheme>> m_schemes; // handle n is m_schemes[n - 1]
	std::map<std::string, std::unique_ptr<CGuiImage>, CGuiLessNoCase> m_images;
	int m_reloads = 0;
};
