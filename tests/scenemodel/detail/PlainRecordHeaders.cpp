// Compiled with the scene model's tests: the record and stream headers must stay free of cpprest,
// whose JSON header alone costs about two seconds per translation unit that includes it. A
// record's JSON forms live in scenemodel/<Record>Json.h.

#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/Light.h"
#include "scenemodel/Manifest.h"
#include "scenemodel/MaterialAssignmentSettings.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/TextureSetting.h"
#include "scenemodel/VersionInformation.h"
#include "scenemodel/ViewportSettings.h"
#include "scenemodel/VolumeObject.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/ISerializationData.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/InstanceChunkHandler.h"
#include "scenemodel/serialization/ManifestStream.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/MeshChunkHandler.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "scenemodel/serialization/StreamSerializer.h"

#ifdef CASA_JSON_H
#error "a scene model record or stream header includes cpprest"
#endif
