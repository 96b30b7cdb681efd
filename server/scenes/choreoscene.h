/*
 * Keeps a scene's events, actors and channels in lists and steps them through time, handing
 * starts, continuations, checks and stops to an IChoreoEventCallback. Text comes in through a
 * token stream and goes out as a string or a file that can be read again. To play a scene, call
 * ResetSimulation and then Think with rising times until SimulationFinished answers true. A
 * section event can hold the scene: the owner then stops advancing time, may poll
 * CheckEventCompletion, and calls ResumeSimulationFromPause to start the speech that waited.
 */
#ifndef QV_SCENES_CHOREOSCENE_H
#define QV_SCENES_CHOREOSCENE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/scenes/choreosample.h"

// Forward declarations are enough for types held by pointer. CChoreoSample needs its full header,
// because m_SceneRamp stores samples by value and GetBoundedSceneRamp returns one.
class CChoreoEvent;
class CChoreoActor;
class CChoreoChannel;
class CChoreoRelativeTag;
class CFlexAnimationTrack;
class IChoreoEventCallback;
class ISceneTokenProcessor;
class IFileSystem;

// printf-style message sink; the scene always hands it "%s" and the text.
typedef void (*ChoreoPrintFunc_t)(const char* fmt, ...);

// One loaded choreographed scene: owns its actors, channels and events and
// plays them forward in time through an IChoreoEventCallback.
class CChoreoScene
{
public:
	explicit CChoreoScene(IChoreoEventCallback* callback);
	~CChoreoScene();

	CChoreoScene(const CChoreoScene&) = delete;
	// Makes a deep copy: the new events point back to this scene, and the source may be destroyed
	// afterwards. With the copy constructor deleted, a copy takes two steps, construction with a
	// callback and then assignment.
	CChoreoScene& operator=(const CChoreoScene& src);

	void Init(IChoreoEventCallback* callback);

	// Building and finding
	CChoreoEvent* AllocEvent();
	CChoreoChannel* AllocChannel();
	CChoreoActor* AllocActor();
	// Besides leaving the scene's list, the event is taken out of its channel and out of the
	// dependents of a pause it waits for. If it is the pause holding the scene,
	// GetLastPauseEventIndex goes back to -1.
	void DeleteReferencedObjects(CChoreoEvent* event);
	void DeleteReferencedObjects(CChoreoChannel* channel);
	// The actor's channels and their events go with it, so pointers to them must not be used
	// afterwards.
	void DeleteReferencedObjects(CChoreoActor* actor);
	void RemoveActor(CChoreoActor* actor);
	CChoreoActor* FindActor(const char* name) const;
	int FindActorIndex(const CChoreoActor* actor) const;
	void SwapActors(int a, int b);
	int GetNumEvents() const { return (int)m_Events.size(); }
	int GetNumActors() const { return (int)m_Actors.size(); }
	int GetNumChannels() const { return (int)m_Channels.size(); }
	int GetSceneRampCount() const { return (int)m_SceneRamp.size(); }
	CChoreoEvent* GetEvent(int index) const;
	CChoreoActor* GetActor(int index) const;
	CChoreoChannel* GetChannel(int index) const;
	CChoreoRelativeTag* FindTagByName(const char* wavname, const char* tagname) const;
	CChoreoEvent* FindTargetingEvent(const char* wavname, const char* tagname) const;
	void MarkForSaveAll(bool mark);

	// Settings
	float GetTime() const { return m_flCurrentTime; }
	// Moves the clock without starting or stopping events; the next Think covers the span from
	// this time to its own argument.
	void SetTime(float t) { m_flCurrentTime = t; }
	void SetPrintFunc(ChoreoPrintFunc_t pfn) { m_pfnPrint = pfn; }
	// Stored as a bare pointer, so the callback must stay alive for as long as the scene can still
	// call it.
	void SetEventCallback(IChoreoEventCallback* callback) { m_pCallback = callback; }
	IChoreoEventCallback* GetEventCallback() const { return m_pCallback; }
	void SetSpeechLatency(float latency) { m_flSpeechLatency = latency; }
	void GetPlaybackWindow(float& start, float& end) const;
	void SetSubScene(bool sub) { m_bSubScene = sub; }
	bool IsSubScene() const { return m_bSubScene; }
	int GetSceneFPS() const { return m_nSceneFPS; }
	void SetSceneFPS(int fps) { m_nSceneFPS = fps; }
	bool IsUsingFrameSnap() const { return m_bUseFrameSnap; }
	void SetUsingFrameSnap(bool snap) { m_bUseFrameSnap = snap; }
	const char* GetMapname() const { return m_szMapname; }
	void SetMapname(const char* name);
	const char* GetFilename() const { return m_szFileName; }
	void SetBackground(bool background) { m_bIsBackground = background; }
	bool IsBackground() const { return m_bIsBackground; }

	// Time and ramp
	float SnapTime(float t) const;
	float FindStopTime() const;
	// Speech counts from its start less the latency, so the answer can be negative: a start of
	// 0.05 with a latency of 0.2 gives -0.15.
	float FindEarliestTime() const;
	// Speech counts to its end plus the latency; an event without an end counts with its start
	// time.
	float FindLatestTime() const;
	float GetSceneRampIntensity(float t) const;
	// An index equal to the sample count is valid and gives a sample at the stop time, which
	// closes the curve.
	CChoreoSample GetBoundedSceneRamp(int index) const;
	void AddSceneRamp(float value, float time, bool selected = false);
	// Sorts by time and drops samples before 0 or clearly past the stop time. With a stop of 2.0,
	// a sample at 2.005 stays and one at 2.02 goes, so call this once the events are in place.
	void ResortSceneRamp();
	// Not const, because asking for an unknown name adds it with the value 100, and it is then
	// written out with the scene.
	int GetScaleSetting(const char* name);
	void SetScaleSetting(const char* name, int value);
	int GetNumScaleSettings() const { return (int)m_ScaleSettings.size(); }

	// Simulation
	void ResetSimulation(bool forward = true, float starttime = 0.0f, float endtime = 0.0f);
	void Think(float t);
	bool SimulationFinished() const;
	// Answers false while an event read with "resumecondition" is still reported incomplete by the
	// callback. After ResumeSimulationFromPause such an event no longer holds the answer back.
	bool CheckEventCompletion();
	void ResumeSimulationFromPause();
	bool HasUnplayedSpeech() const;
	bool HasFlexAnimationPlaying() const;
	void ClearPauseEventDependencies();
	int GetNumActiveEvents() const { return m_nActiveEvents; }
	float GetLastActiveTime() const { return m_flLastActiveTime; }
	int GetLastPauseEventIndex() const { return m_nLastPauseEvent; }

	// Reconciliation and merging
	void ReconcileTags();
	void ReconcileGestureTimes();
	void ReconcileCloseCaption();
	// Actors and channels that already exist here are reused by name, while events are added even
	// if an equal one is present. Answers false when the other scene has nothing to add.
	bool Merge(CChoreoScene* other);

	// Text form. Reading never fails as a whole: problems are reported through
	// the token processor, what was read stays in the scene, and the answer is true.
	bool ParseFromBuffer(const char* filename, ISceneTokenProcessor* tokenizer);
	bool ImportEvents(ISceneTokenProcessor* tokenizer, CChoreoActor* actor, CChoreoChannel* channel);
	// Files are written through the engine's file system (mode "wt"); false
	// when the file cannot be opened or written.
	bool SaveToFile(IFileSystem* filesystem, const char* filename);
	bool ExportMarkedToFile(IFileSystem* filesystem, const char* filename);
	void ExportEvents(IFileSystem* filesystem, const char* filename, const std::vector<CChoreoEvent*>& events);
	// The texts the writers above put in their files.
	void WriteToText(std::string& out);
	void ExportEventsToText(std::string& out, const std::vector<CChoreoEvent*>& events);
	void Print();

	void ChoreoPrintf(int level, const char* fmt, ...) const;
	// Formats first and then passes the finished text on as an argument, so a percent sign inside
	// scene text is printed as it stands.
	void SceneMsg(const char* fmt, ...) const;

private:
	void ParseSceneText();
	CChoreoEvent* ParseEvent(CChoreoActor* actor, CChoreoChannel* channel);
	CChoreoChannel* ParseChannel(CChoreoActor* actor);
	CChoreoActor* ParseActor();
	void ParseFlexAnimations(ISceneTokenProcessor* tokenizer, CChoreoEvent* event, bool reset);
	void ParseEventRamp(ISceneTokenProcessor* tokenizer, CChoreoEvent* event);
	void ParseSceneRamp(ISceneTokenProcessor* tokenizer, CChoreoScene* scene);
	void ParseScaleSettings(ISceneTokenProcessor* tokenizer, CChoreoScene* scene);
	void ParseRelativeTags(CChoreoEvent* event);
	void ParseTimingTags(CChoreoEvent* event);
	void ParseAbsoluteTags(CChoreoEvent* event);
	bool ParseRampBlock(ISceneTokenProcessor* tokenizer, std::vector<CChoreoSample>& samples);

	void WriteMarked(std::string& out, bool settings);
	void FileSaveEvent(std::string& out, int level, CChoreoEvent* event);
	void FileSaveChannel(std::string& out, int level, CChoreoChannel* channel);
	void FileSaveActor(std::string& out, int level, CChoreoActor* actor);
	void FileSaveFlexAnimations(std::string& out, int level, CChoreoEvent* event);
	void FileSaveRamp(std::string& out, int level, const std::vector<CChoreoSample>& ramp);
	void FileSaveSceneRamp(std::string& out, int level);
	void FileSaveScaleSettings(std::string& out, int level);
	void PrintEvent(int level, CChoreoEvent* event);
	void PrintChannel(int level, CChoreoChannel* channel);
	void PrintActor(int level, CChoreoActor* actor);

	void EventThink(CChoreoEvent* event, float from, float to, bool forward, int& count, int& disposition);
	bool EventLess(const CChoreoEvent* a, const CChoreoEvent* b) const;
	void DeleteAll();
	void ForgetEvent(CChoreoEvent* event);

	// Holds global events as well as those inside channels. The same pointers sit in the channels'
	// own lists, so removing an event has to update both.
	std::vector<CChoreoEvent*> m_Events;
	std::vector<CChoreoActor*> m_Actors;
	std::vector<CChoreoChannel*> m_Channels;
	std::vector<CChoreoEvent*> m_ActiveResumeConditions;
	std::vector<CChoreoEvent*> m_PauseEvents;
	float m_flCurrentTime;
	float m_flPlaybackWindowStart;
	float m_flPlaybackWindowEnd;
	float m_flEarliestTime;
	float m_flLatestTime;
	int32_t m_nActiveEvents;
	float m_flSpeechLatency;
	float m_flLastActiveTime;
	ChoreoPrintFunc_t m_pfnPrint;
	IChoreoEventCallback* m_pCallback;
	ISceneTokenProcessor* m_pTokenizer;
	// GetMapname returns a pointer into this buffer, which is gone once the scene is destroyed. It
	// has room for 127 characters and the terminator.
	char m_szMapname[128];
	bool m_bSubScene;
	bool m_bUseFrameSnap;
	int32_t m_nSceneFPS;
	std::vector<CChoreoSample> m_SceneRamp;
	// Names keep the spelling they were first added with; lookups ignore case.
	std::vector<std::pair<std::string, int32_t>> m_ScaleSettings;
	char m_szFileName[128];
	bool m_bIsBackground;
	// -1 while no pause holds the scene.
	int32_t m_nLastPauseEvent;
};

// Creates a scene and reads it from the token stream (ParseFromBuffer); the
// caller owns the result, which holds whatever the text gave, possibly nothing.
CChoreoScene* ChoreoLoadScene(const char* filename, IChoreoEventCallback* callback, ISceneTokenProcessor* tokenizer,
							  ChoreoPrintFunc_t pfnPrint);

#endif
