#ifndef QV_SCENES_ICHOREOEVENTCALLBACK_H
#define QV_SCENES_ICHOREOEVENTCALLBACK_H

class CChoreoScene;
class CChoreoEvent;

// The scene player's per-event interface; every call carries the scene time
// reached before the step that produced it.
class IChoreoEventCallback
{
public:
	virtual void StartEvent(float currenttime, CChoreoScene* scene, CChoreoEvent* event) = 0;
	virtual void EndEvent(float currenttime, CChoreoScene* scene, CChoreoEvent* event) = 0;
	virtual void ProcessEvent(float currenttime, CChoreoScene* scene, CChoreoEvent* event) = 0;
	virtual bool CheckEvent(float currenttime, CChoreoScene* scene, CChoreoEvent* event) = 0;

protected:
	~IChoreoEventCallback() = default;
};

#endif
