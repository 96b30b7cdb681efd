#pragma once
// The level's navigation mesh: storage of its areas, ladders and hiding spots,
// the position queries over them, its file, generation, places and editing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

class CBaseEntity;
class CNavArea;
class CNavLadderSpan;
class CNavNode;
class HidingSpot;

// Results of reading a mesh file.
enum NavResult
{
	NAV_OK = 0,
	NAV_CANT_ACCESS_FILE = 1,
	NAV_INVALID_FILE = 2,
	NAV_BAD_FILE_VERSION = 3,
	NAV_FILE_OUT_OF_DATE = 4,
	NAV_CORRUPT_DATA = 5
};

constexpr uint32_t kNavMagicNumber = 0xFEEDFACE;
constexpr uint32_t kNavCurrentVersion = 9;

struct WalkableMark
{
	Vector position;
	Vector normal;
};

// The places a nav file names, as 1-based indexes into the place-name table, in first-use order.
using FilePlaceList = std::vector<uint32_t>;

class CNavMesh
{
public:
	CNavMesh();
	virtual ~CNavMesh();
	CNavMesh(const CNavMesh&) = delete;
	CNavMesh& operator=(const CNavMesh&) = delete;

	virtual HidingSpot* NewHidingSpot();
	virtual void Reset();
	virtual void Update();
	virtual NavResult Load();
	virtual bool Save();

	// --- storage ---
	void DestroyAll();
	void DeleteAllLadders();
	void RenumberLadders();
	void DeleteAllHidingSpots();
	void CreateGrid(float minX, float maxX, float minY, float maxY);
	int IndexArea(CNavArea* area);
	void UnindexArea(CNavArea* area);
	// Appends to the global area list and files it in the grid and hash.
	void AddArea(CNavArea* area);
	// Takes it out of the global list and deletes it (the destructor unindexes it).
	void DestroyArea(CNavArea* area);
	CNavArea* FindAreaById(uint32_t id) const;
	CNavLadderSpan* FindLadderById(uint32_t id) const;
	CNavArea* GetAreaAt(const Vector& position, float limitBelow = 120.0f) const;
	CNavArea* GetNearestNavArea(const Vector& position, bool anyZ = false, float maxDistance = 10000.0f) const;
	bool FindGroundHeight(const Vector& position, float* height, Vector* normal = nullptr) const;
	bool FindFirstGroundHeight(const Vector& position, float* height, Vector* normal = nullptr) const;
	uint32_t GetPlaceAt(const Vector& position) const;
	void StripAllAreas();
	void ResetPlayerCounts();
	void ForgetLadderEverywhere(CNavLadderSpan* ladder);
	// Gives every area the list of the other areas its rectangle overlaps.
	void FillOverlapLists();
	bool HasGrid() const { return m_cellCountX > 0 && m_cellCountY > 0; }
	float GridCellSize() const { return m_cellSize; }
	int IndexedAreaCount() const { return m_indexedAreaCount; }
	bool IsLoaded() const { return m_loaded; }
	bool MatchesMapBuild() const { return m_matchesMapBuild; }
	std::vector<CNavLadderSpan*>& Ladders() { return m_allLadders; }

	// --- file ---
	// Reads a mesh file's bytes as Load does after opening it; path names it in messages.
	NavResult LoadFromBytes(const uint8_t* data, size_t size, const char* path);
	// The bytes Save would write, with the map's size given.
	void SaveToBytes(uint32_t mapSize, std::vector<uint8_t>* out);
	std::string GetNavFilePath() const;
	// The places the file being read or written names, in its order.
	const FilePlaceList& PlaceDirectory() const { return m_placeDirectory; }

	// --- ladders ---
	void BuildLaddersFromEntities();
	CNavLadderSpan* CreateLadderFromBounds(const Vector& mins, const Vector& maxs);
	void ConnectLadder(CNavLadderSpan* ladder);

	// --- places ---
	void LoadPlaceNames();
	// One name a line, each ending in a line feed or a carriage return and line feed.
	void SetPlaceNamesFromText(const char* text, size_t size);
	const char* GetPlaceName(uint32_t place) const;
	uint32_t FindPlace(const char* name) const;
	uint32_t FindPlaceByPrefix(const char* prefix) const;
	int CompletePlaceName(const char* line, std::vector<std::string>* out) const;
	void ListPlaces() const;
	int PlaceCount() const { return static_cast<int>(m_placeNameTable.size()); }
	uint32_t GetEditPlace() const { return m_editPlace; }
	void SetEditPlace(uint32_t place) { m_editPlace = place; }

	// --- generation ---
	void StartGeneration();
	void StartAnalysis();
	bool AdvanceGeneration(double budget);
	bool IsGenerating() const { return m_generating; }
	int GenerationPhase() const { return m_genPhase; }
	bool SampleNextCell();
	CNavNode* AddSampleNode(const Vector& position, const Vector& normal, int direction, CNavNode* from);
	CNavNode* TakeNextSeedNode();
	void BuildAreasFromSamples();
	bool CanBuildAreaAt(CNavNode* node, int width, int height) const;
	int BuildArea(CNavNode* node, int width, int height);
	void ConnectBuiltAreas();
	void MergeBuiltAreas();
	void SplitLongAreas();
	void MarkSteepAreas();
	void AddWalkableMark(const Vector& position, const Vector& normal);
	void ClearWalkableMarks();
	const std::vector<WalkableMark>& WalkableMarks() const { return m_walkableMarks; }
	void SetSpawnEntityName(const char* name);

	// --- displays ---
	void DrawDangerLevels() const;
	void DrawAreaPlayerCounts() const;
	void DrawWalkableMarks() const;

	// --- editing, as the listen server's host player ---
	// Refreshes the cursor, the selected area or ladder and the split line; false when the view meets nothing.
	bool GetActiveNavArea();
	void EditMark();
	void EditUnmark();
	void EditBeginArea();
	void EditEndArea();
	void EditSplit();
	void EditMakeSniperSpots();
	void EditMerge();
	void EditConnect();
	void EditDisconnect();
	void EditSplice();
	void EditDelete();
	void EditToggleAttribute(uint16_t bit);
	void EditCornerSelect();
	void EditCornerRaise();
	void EditCornerLower();
	void EditCornerToGround();
	void EditWarpToMark();
	void EditLadderFlip();
	void EditTogglePlaceMode();
	void EditPlacePick();
	void EditTogglePlacePainting();
	void EditPlaceFloodFill();
	void EditMarkUnnamed();
	void DrawEditMode();
	const Vector& EditCursorPoint() const { return m_cursorPoint; }
	CNavArea* MarkedArea() const { return m_markArea; }
	CNavArea* SelectedArea() const { return m_hoverArea; }
	CNavLadderSpan* MarkedLadder() const { return m_markLadder; }
	CNavLadderSpan* SelectedLadder() const { return m_hoverLadder; }
	bool IsPlaceMode() const { return m_placeMode; }

private:
	void Unmark();
	bool StandardConditions() const;
	bool PlaceConditions() const;
	void AfterTopologyEdit();
	void ShiftMarkedCorner(int amount);
	// Editing off and idle: no place, no marks, no drawing, place mode and painting off.
	void ResetEditState();
	void ForgetEditMarks();
	// The editor lets go of an area or ladder about to be freed.
	void ForgetEditObject(const void* thing);

	bool IsAreaIndexed(const CNavArea* area) const;
	void CellRange(const CNavArea* area, int* x0, int* y0, int* x1, int* y1) const;
	int CellX(float x) const;
	int CellY(float y) const;
	void FinishGeneration();

	std::vector<std::vector<CNavArea*>> m_cells;
	float m_cellSize = 300.0f;
	int m_cellCountX = 0;
	int m_cellCountY = 0;
	float m_gridOriginX = 0.0f;
	float m_gridOriginY = 0.0f;
	int m_indexedAreaCount = 0;
	bool m_loaded = false;
	bool m_matchesMapBuild = true;
	CNavArea* m_idBuckets[256] = {};
	std::vector<CNavLadderSpan*> m_allLadders;

	std::vector<std::string> m_placeNameTable;
	FilePlaceList m_placeDirectory;
	uint32_t m_editPlace = 0;
	bool m_editMode = false;
	Vector m_cursorPoint;
	CNavArea* m_markArea = nullptr;
	CNavArea* m_hoverArea = nullptr;
	CNavArea* m_shownInfoArea = nullptr;
	int m_markCorner = 4; // a corner 0-3 of the marked area, or 4 for none
	bool m_drawingArea = false;
	Vector m_areaStart;
	bool m_placeMode = false;
	bool m_placePainting = false;
	bool m_splitRunsAlongX = false;
	float m_splitCoord = 0.0f;
	bool m_cursorOnClimbable = false;
	Vector m_cursorNormal;
	Vector m_ladderStart;
	Vector m_ladderStartNormal;
	bool m_drawingLadder = false;
	CNavLadderSpan* m_hoverLadder = nullptr;
	CNavLadderSpan* m_shownInfoLadder = nullptr;
	CNavLadderSpan* m_markLadder = nullptr;
	float m_areaInfoTimer = -1.0f; // when the selected area's information leaves the screen; -1 not started

	int m_genPhase = 0;
	bool m_generating = false;
	size_t m_phaseCursor = 0;
	int m_sampleCounter = 0;
	CNavNode* m_fillNode = nullptr;
	int m_lastSampleDir = 0;
	std::vector<WalkableMark> m_walkableMarks;
	size_t m_nextMarkIndex = 0;
	std::string m_spawnClassName;
	double m_generationStart = 0.0;
};

extern CNavMesh* NavMeshInstance;

// Steps into an area along a direction from start, every 25 units up to range;
// the first area found below each step, with the ground point there.
// A trace of the mesh's own analyses or generation, drawn in red while "r_visualizetraces" is set.
void NavVisualizeTrace(const Vector& from, const Vector& to);
CNavArea* FindAreaAlongDirection(const Vector& start, int direction, float range, float limitBelow, CBaseEntity* ignore,
								 Vector* groundPoint);
// Cuts an area into disconnected pieces at most 25 units on a side; false when it is that small already.
bool ChopIntoCells(CNavArea* area);
bool IsWalkThroughEntity(CBaseEntity* entity, unsigned int flags);
bool TraceThroughWalkableEntities(const Vector& from, const Vector& to, unsigned int flags);
void ShowGenerationProgress(const char* message, int total, int current, bool showPercent);
void HideGenerationProgress();
// 0 up to date, 1 missing, 2 invalid, 3 old, 4 built from another build of the map.
int CheckMapNavFile(const char* mapFileName);
