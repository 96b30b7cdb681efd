#pragma once
// Lays out studio models in memory the way the engine holds a loaded model
// (offsets in platform/engine/studio.h), from a description of every record
// the game reads: bones, animations, sequences and the model's other tables.
// Tests fill the description directly; the host fills it from a model's text
// description (host_modeldesc.h). Names refer to records by index here; the
// text reader resolves them.
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

class CHostStudioModelBuilder
{
public:
	struct ProceduralTrigger
	{
		float sharpness = 1.0f;
		Quaternion trigger{0, 0, 0, 1};
		Vector position;
		Quaternion target{0, 0, 0, 1};
	};
	struct Bone
	{
		std::string name;
		int parent = -1;
		Vector position;
		Quaternion rotation{0, 0, 0, 1};
		int flags = -1; // -1: used by vertices, plus the hitbox and attachment marks the model implies
		int physicsBone = 0;
		std::string surfaceProp = "default";
		int contents = 1;
		int procType = 0; // 1 axis interpolation, 2 quaternion interpolation
		int procControl = 0;
		int procAxis = 0;
		Vector procPositions[6];
		Quaternion procRotations[6] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
									   {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
		std::vector<ProceduralTrigger> triggers;
	};
	struct Controller
	{
		int bone = 0;
		int type = 0;
		float start = 0.0f, end = 0.0f;
		int input = 0;
	};
	struct Attachment
	{
		std::string name;
		int bone = 0;
		int flags = 0;
		Vector origin;
		QAngle angles;
	};
	struct PoseParameter
	{
		std::string name;
		float start = 0.0f, end = 1.0f, loop = 0.0f;
		int flags = 0;
	};
	struct BodyGroup
	{
		std::string name;
		int count = 1;
		int base = -1; // -1: the product of the earlier groups' counts
	};
	struct Hitbox
	{
		int bone = 0;
		int group = 0;
		Vector mins, maxs;
		std::string name;
	};
	struct HitboxSet
	{
		std::string name;
		std::vector<Hitbox> hitboxes;
	};
	struct FlexController
	{
		std::string type, name;
		float min = 0.0f, max = 1.0f;
	};
	// One step of a flex rule: an opcode (1 constant, 2 controller, 3 descriptor,
	// 4 add, 5 subtract, 6 multiply, 7 divide) with its index or constant.
	struct FlexOp
	{
		int op = 1;
		int index = 0;
		float value = 0.0f;
	};
	struct FlexRule
	{
		int target = 0; // the descriptor the rule computes
		std::vector<FlexOp> ops;
	};
	struct IKLink
	{
		int bone = 0;
		Vector kneeDir;
	};
	struct IKChain
	{
		std::string name;
		std::vector<IKLink> links;
	};
	struct IKLock
	{
		int chain = 0;
		float posWeight = 1.0f, localQWeight = 0.0f;
	};
	struct Movement
	{
		int endFrame = 0;
		float startSpeed = 0.0f, endSpeed = 0.0f, yaw = 0.0f;
		Vector direction, position;
	};
	struct IKError
	{
		Vector position;
		Quaternion rotation{0, 0, 0, 1};
	};
	struct IKRule
	{
		int type = 0, chain = 0, bone = -1, slot = 0;
		float height = 0.0f, radius = 0.0f, floor = 0.0f;
		Vector position;
		Quaternion rotation{0, 0, 0, 1};
		float start = 0.0f, peak = 0.0f, tail = 1.0f, end = 1.0f;
		std::string attachment;
		// Per-frame errors from firstFrame on; laid out as a table, or as compressed
		// streams over every frame of the animation (firstFrame must then be 0).
		int firstFrame = 0;
		bool compressed = false;
		std::vector<IKError> errors;
	};
	// One bone's motion in an animation: a value per frame (absent = the bone's
	// defaults, or no change for a delta animation), or one value for all frames.
	struct Track
	{
		int bone = 0;
		std::vector<Vector> positions;
		std::vector<RadianEuler> rotations;
	};
	struct Animation
	{
		std::string name;
		float fps = 30.0f;
		int flags = 0;
		int frames = 1;
		std::vector<Track> tracks;
		std::vector<Movement> movements;
		std::vector<IKRule> ikRules;
	};
	struct Event
	{
		int event = 0;
		int type = 0;
		float cycle = 0.0f;
		std::string options;
		std::string name;
	};
	struct AutoLayer
	{
		int sequence = 0;
		int flags = 0;
		float start = 0.0f, peak = 0.0f, tail = 0.0f, end = 0.0f;
	};
	struct Sequence
	{
		std::string label;
		std::string activityName;
		int activityWeight = 0;
		int flags = 0;
		std::vector<Event> events;
		Vector bbMin, bbMax;
		int groupSize[2] = {1, 1};
		std::vector<int> blend; // animation numbers, cell (i, j) at i + j x groupSize[0]; empty: animation 0
		int paramIndex[2] = {-1, -1};
		float paramStart[2] = {0.0f, 0.0f}, paramEnd[2] = {1.0f, 1.0f};
		std::vector<float> poseKeys;
		float fadeInTime = 0.2f, fadeOutTime = 0.2f;
		int entryNode = 0, exitNode = 0, nodeFlags = 0;
		std::vector<float> boneWeights; // empty: 1 for every bone
		std::vector<AutoLayer> autoLayers;
		std::vector<IKLock> ikLocks;
		std::string keyValues;
	};

	explicit CHostStudioModelBuilder(const char* name) : m_name(name ? name : "") {}

	// Answers the sequence's number.
	int AddSequence(const char* label, int flags = 0);
	// Adds an event to a sequence made by AddSequence; options are cut to 63 characters.
	void AddEvent(int sequence, int event, int type, const char* options, float cycle = 0.0f, const char* name = "");

	std::vector<unsigned char> Build() const;

	std::string m_name;
	Vector m_eyePosition;
	float m_mass = 0.0f;
	std::string m_surfaceProp = "default";
	int m_contents = 0;
	int m_skinCount = 1;
	std::vector<Bone> m_bones;
	std::vector<Controller> m_controllers;
	std::vector<Attachment> m_attachments;
	std::vector<PoseParameter> m_poseParameters;
	std::vector<BodyGroup> m_bodyGroups;
	std::vector<HitboxSet> m_hitboxSets;
	std::vector<std::string> m_flexDescs;
	std::vector<FlexController> m_flexControllers;
	std::vector<FlexRule> m_flexRules;
	int m_flags = 0; // the header's flags
	std::vector<IKChain> m_ikChains;
	std::vector<IKLock> m_autoplayLocks;
	std::vector<Animation> m_animations;
	std::vector<Sequence> m_sequences;
	std::vector<std::string> m_nodes;
	std::vector<unsigned char> m_transitions; // node count x node count; empty: no transitions
	struct IncludedModel
	{
		std::string label, file;
	};
	std::vector<IncludedModel> m_includes;

	// What the host's model info answers besides the header: bounds, the
	// collision model's boxes by piece, its collision key text and the model's key text.
	struct CollisionBox
	{
		int piece = 0;
		Vector mins, maxs;
	};
	bool m_hasBounds = false;
	Vector m_boundsMins, m_boundsMaxs;
	std::vector<CollisionBox> m_collisionBoxes;
	std::string m_collisionKeys;
	std::string m_modelKeys;
};
