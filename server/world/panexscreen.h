#pragma once
// "panex_screen": a flat rectangle in the world (or on a view model) on which
// the client shows one of its widget panels, chosen by name.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CPanexScreen : public CBaseEntity
{
public:
	QV_CLASS(CPanexScreen, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum
	{
		SCREEN_ACTIVE = 0x1,
		SCREEN_VISIBLE_TO_TEAMMATES = 0x2,
	};
	static constexpr int kNoOverlayMaterial = 1023;

	bool KeyValue(const char* keyName, const char* value) override;
	void Precache() override;
	void Spawn() override;
	void Activate() override;
	int UpdateTransmitState() override;

	void SetPanelName(const char* name);
	const char* GetPanelName() const;
	void SetOverlayMaterial(const char* name);
	void SetActive(bool active);
	bool IsActive() const { return (m_fScreenFlags & SCREEN_ACTIVE) != 0; }
	bool IsVisibleOnlyToTeammates() const { return (m_fScreenFlags & SCREEN_VISIBLE_TO_TEAMMATES) != 0; }
	void SetActualSize(float width, float height);
	void SetAttachmentIndex(int index) { NetworkSet(m_nAttachmentIndex, index); }

	void InputSetActive(InputData&);
	void InputSetInactive(InputData&) { SetActive(false); }

	int m_nPanelName = 0;
	int m_nAttachmentIndex = 0;
	int m_nOverlayMaterial = kNoOverlayMaterial;
	int m_fScreenFlags = 0;
	float m_flWidth = 0.0f;
	float m_flHeight = 0.0f;
	string_t m_strOverlayMaterial;
};

// Makes a screen of that class showing the panel, following the attached-to
// entity bone-merged on the given attachment; null when it cannot.
CPanexScreen* CreatePanexScreen(const char* className, const char* panelName, CBaseEntity* attachedTo,
								CBaseEntity* owner, int attachmentIndex);
