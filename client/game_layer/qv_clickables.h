#pragma once
// The game layer's clickable client entities: characters with a dialogue,
// guards, pick-up items, places that take an item and usable places. Their
// game-layer type (cqvType) says what a click on them does.
#include "client/animation/c_baseanimating.h"
#include "client/player/c_ai_basenpc.h"

struct QVItemRecord;

// Characters are NPCs with a face, as on the server.
class CQVNpc : public C_AI_BaseNPC
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_QVNpc);
	// Fires "QV_NPCSpawned" with the (still empty) dialogue file.
	CQVNpc();
	static const char* ClassName() { return "CQVNpc"; }
	const char* GetClassname() const override { return ClassName(); }
	datadesc_t* GetDataDescMap() override;

	// Both the dialogue file and the proper name are set.
	bool HasDialogue() const { return m_DialogFile[0] && m_ProperName[0]; }
	// Fires "QV_NPCClicked" when the character has a dialogue; answers whether it did.
	bool OnClicked() override;
	const char* GetDialogFile() const { return m_DialogFile; }
	const char* GetProperName() const { return m_ProperName; }
	void SetDialogue(const char* file, const char* properName);

protected:
	char m_DialogFile[255] = {};
	char m_ProperName[255] = {};
};

class CQVGuard : public CQVNpc
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_QVGuard);
	static const char* ClassName() { return "CQVGuard"; }
	const char* GetClassname() const override { return ClassName(); }
	datadesc_t* GetDataDescMap() override;
	float GetFieldOfView() const { return m_flFieldOfView; }
	float GetViewDistance() const { return m_ViewDistance; }
	bool SeesPlayer() const { return m_bSeesPlayer != 0; }
	bool IgnoresPlayer() const { return m_bIgnoringPlayer != 0; }
	const Vector& GetLookDirection() const { return m_LookDirection; }

private:
	float m_flFieldOfView = 0.0f;
	float m_ViewDistance = 0.0f;
	uint8_t m_bSeesPlayer = 0;
	uint8_t m_bIgnoringPlayer = 0;
	Vector m_LookDirection;
};

class CQVItem : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Item);
	static const char* ClassName() { return "CQVItem"; }
	const char* GetClassname() const override { return ClassName(); }
	datadesc_t* GetDataDescMap() override;
	// 0 the picture, 1 the cursor, 2 the item name, 3 the display name.
	const char* GetIcon(int i) const { return i >= 0 && i < 4 ? qv_Icons[i] : ""; }
	void SetIcon(int i, const char* text);
	int GetPickupAnimation() const { return qvAnimItemPickup; }
	// Marked to be shown and enabled.
	bool ShowsInMinimap() const { return qvShowInMinimap && qvEnabled; }
	// The fields the player's item list keeps, copied.
	QVItemRecord ToRecord() const;

private:
	char qv_Icons[4][255] = {};
	uint8_t qv_Immediate = 0;
	int qvAnimItemPickup = 0;
	uint8_t qvShowInMinimap = 0;
	uint8_t qvEnabled = 0;
};

class CQVItemTrig : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_ItemTrig);
	static const char* ClassName() { return "CQVItemTrig"; }
	const char* GetClassname() const override { return ClassName(); }
	datadesc_t* GetDataDescMap() override;
	const char* GetItemName(int i) const { return i >= 0 && i < 4 ? qv_ItemEntNames[i] : ""; }
	void SetItemName(int i, const char* text);
	int GetUseAnimation() const { return qvAnimItemUse; }

private:
	char qv_ItemEntNames[4][255] = {};
	uint8_t qvDelete = 0;
	int qvAnimItemUse = 0;
};

class CQVTrigger : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_QVTrigger);
	static const char* ClassName() { return "CQVTrigger"; }
	const char* GetClassname() const override { return ClassName(); }
	datadesc_t* GetDataDescMap() override;
	const char* GetTriggerName() const { return qv_TrigName[0]; }
	void SetTriggerName(const char* text);
	int GetUseAnimation() const { return qvAnimUse; }

private:
	char qv_TrigName[1][255] = {};
	uint8_t qvDelete = 0;
	int qvAnimUse = 0;
};

// The animation a click on the entity plays: an item's pick-up, an item
// trigger's or a trigger's use; 0 for anything else.
int QVClickAnimation(const C_BaseEntity* entity);
// The local player's click animation and trigger use; nothing without a local player.
void QVSetAnimationEvent(int animationIndex);
void QVUseTrigger(C_BaseEntity* trigger);
