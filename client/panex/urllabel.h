#pragma once
// A label that stands for a web address: drawn in the underlined font under
// the pointing cursor; a left click asks the system to open the address.
#include <cstdint>

#include "client/panex/label.h"

namespace panex
{
class URLLabel : public Label
{
	PANEX_DECLARE_CLASS(URLLabel, Label);

public:
	URLLabel(Panel* parent, const char* panelName, const char* text, const char* url);
	URLLabel(Panel* parent, const char* panelName, const char16_t* text, const char* url);
	~URLLabel() override;

	void OnMousePressed(MouseCode code) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;

	void SetURL(const char* url);
	// "" when there is none.
	const char* GetURL() const { return m_pszURL ? m_pszURL : ""; }

private:
	char* m_pszURL = nullptr; // owned; none until an address is set
	int32_t m_iURLSize = 0;
};
} // namespace panex
