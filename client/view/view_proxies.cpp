// The two material proxies of the view: water materials take the cheap-water
// distances the view renderer keeps, any material the bounds of the map.
#include "client/entities/world.h"
#include "client/materialproxies/proxybase.h"
#include "client/view/iviewrender.h"

namespace
{
class CWaterLODMaterialProxy final : public IMaterialProxy
{
public:
	// Both variables or no proxy at all.
	bool Init(IMaterial* material, KeyValues*) override
	{
		bool found = false;
		m_pCheapWaterStartDistanceVar = material->FindMaterialVariable("$CHEAPWATERSTARTDISTANCE", &found, false);
		if (!found)
			return false;
		m_pCheapWaterEndDistanceVar = material->FindMaterialVariable("$CHEAPWATERENDDISTANCE", &found, false);
		return found;
	}
	void OnBind(void*) override
	{
		if (!m_pCheapWaterStartDistanceVar || !m_pCheapWaterEndDistanceVar || !view)
			return;
		float start = 0.0f, end = 0.0f;
		view->GetWaterLODParams(start, end);
		m_pCheapWaterStartDistanceVar->SetFloat(start);
		m_pCheapWaterEndDistanceVar->SetFloat(end);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_pCheapWaterStartDistanceVar = nullptr;
	IMaterialVar* m_pCheapWaterEndDistanceVar = nullptr;
};

class CWorldDimsProxy final : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues*) override
	{
		// A variable the material lacks stays empty.
		bool found = false;
		IMaterialVar* mins = material->FindMaterialVariable("$world_mins", &found, false);
		m_pMinsVar = found ? mins : nullptr;
		IMaterialVar* maxs = material->FindMaterialVariable("$world_maxs", &found, false);
		m_pMaxsVar = found ? maxs : nullptr;
		return true;
	}
	// Before a map is loaded there is no world: the variables stay as they are.
	void OnBind(void*) override
	{
		C_World* world = GetClientWorldEntity();
		if (!m_pMinsVar || !m_pMaxsVar || !world)
			return;
		const float mins[3] = {world->m_WorldMins.x, world->m_WorldMins.y, world->m_WorldMins.z};
		const float maxs[3] = {world->m_WorldMaxs.x, world->m_WorldMaxs.y, world->m_WorldMaxs.z};
		m_pMinsVar->SetVector(mins, 3);
		m_pMaxsVar->SetVector(maxs, 3);
	}
	void Release() override { delete this; }

private:
	IMaterialVar* m_pMinsVar = nullptr;
	IMaterialVar* m_pMaxsVar = nullptr;
};
} // namespace

QV_MATERIAL_PROXY(CWaterLODMaterialProxy, "WaterLOD");
QV_MATERIAL_PROXY(CWorldDimsProxy, "WorldDims");
