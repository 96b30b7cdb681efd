#pragma once
// A material proxy: made by name by the material system when a material's
// "Proxies" block names it, it sets material variables each time the material
// is bound. The client library offers each proxy through its CreateInterface
// under the proxy's name followed by QV_VERSION_MATERIAL_PROXY_SUFFIX.
class IMaterial;
class KeyValues;

#define QV_VERSION_MATERIAL_PROXY_SUFFIX "_IMaterialProxy003"

class IMaterialProxy
{
public:
	// Once, with the proxy's own key block; false: the proxy is released unbound.
	virtual bool Init(IMaterial* material, KeyValues* keys) = 0;
	// The bind argument is what the renderer handed Bind for the object drawn:
	// a client renderable, or for a few proxies a widened player index.
	virtual void OnBind(void* bindArg) = 0;
	// Ends the proxy's use; most proxies delete themselves here.
	virtual void Release() = 0;
	virtual ~IMaterialProxy() = default;
};
