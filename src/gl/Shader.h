#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/data/Node.h"
#include "gl/GL.h"
#include "gl/IProgramLinkQuery.h"
#include "gl/ShaderData.h"
#include "gl/ShaderExtensionDirective.h"

namespace quillo::gl {

class SamplerState;
class Texture;
struct TextureFormat;

// Access of an image binding: 1 write only, 2 read and write, any other value read only.
enum ImageAccess : int { ImageReadOnly = 0, ImageWriteOnly = 1, ImageReadWrite = 2 };

// Where a shader's current build stands.
enum class ShaderBuildStatus {
  None,     // no build has run (or the program was just released for a rebuild)
  Linking,  // stages compiled, link issued and not yet seen complete
  Linked,   // the program linked: the shader can draw
  Failed,   // a stage did not compile, the link failed or no program could be created
};

// One GL program built from up to six stage files of the data folder, their macro definitions and
// extension directives. Created, compiled, bound and destroyed on the thread that owns the GL
// context; neither copied nor moved (the compiling list holds its address). Ids come from one
// process-wide counter: the first shader of the process has id 1.
//
// A build (`compile`) compiles the stages and starts the link, which may run in the background:
// the shader then sits on the process-wide compiling list until `updateCompilingShaders` (called
// once per engine-loop iteration) sees the link end. Only a linked program is ready.
class Shader : public data::Node {
public:
  explicit Shader(const std::string& name);
  Shader(const std::string& name, const std::string& vertexFile, const std::string& fragmentFile,
         const MacroDefinitions& macroDefinitions, const ShaderExtensions& extensions);
  // Leaves the compiling list first when a link is outstanding, then deletes the program.
  ~Shader() override;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Nothing is loaded or compiled; the caller owns the result.
  static std::unique_ptr<Shader> create(const std::string& name, const ShaderFiles& files,
                                        const MacroDefinitions& macroDefinitions, const ShaderExtensions& extensions);
  static std::unique_ptr<Shader> createFromFiles(const std::string& name, const std::string& vertexFile,
                                                 const std::string& fragmentFile,
                                                 const MacroDefinitions& macroDefinitions,
                                                 const ShaderExtensions& extensions);

  // Binds the program for drawing. A program whose link is still running is bound with a warning;
  // a failed or missing program is not bound (warning).
  void use() const;
  // A linked program whose link has been seen complete.
  bool isReady() const;
  ShaderBuildStatus getBuildStatus() const { return m_buildStatus; }
  bool hasFailed() const { return m_buildStatus == ShaderBuildStatus::Failed; }
  // Both tessellation stages have a source.
  bool hasTessellation() const;
  GLuint getProgram() const { return m_program; }
  ShaderData* getData() { return m_data.get(); }
  const ShaderData* getData() const { return m_data.get(); }

  MacroDefinitions getMacroDefinitions() const;
  // Adds new names and changes differing values, marking the shader for rebuild when anything
  // changed; names the argument does not mention stay defined. Compiles nothing.
  void setMacroDefinitions(const MacroDefinitions& definitions);

  // Loading. Sources are stored preprocessed; a changed text marks its stage changed.
  void addSource(GLenum stage, const std::string& text);
  // Reads and expands the file (relative to the data root). False, keeping the stage's previous
  // source, when the file is missing or expands to nothing.
  [[nodiscard]] bool loadSource(GLenum stage, const std::string& fileName);

  // Loads every stage that has a file, then compiles. False for a null shader and whatever
  // compile returns otherwise.
  [[nodiscard]] static bool loadAndCompile(Shader* shader, bool wait);
  // Builds a new program when an input changed since the last build (a source, the macro
  // definitions or the extensions; the process-wide extension list does not count). Without
  // wait: true when the stages compiled and the link was issued (or nothing had to be rebuilt and
  // the program is not failed). With wait: true only when the program linked. False when the
  // data is missing, a link is still outstanding, no program could be created, a stage did not
  // compile, or (with nothing to rebuild) the current program is failed.
  [[nodiscard]] bool compile(bool wait);
  // True while the link of the current program runs. Records the link result once it ends.
  bool isCompiling();
  // Polls until the link ends, at most `timeout`; after that the link result is read with the
  // blocking GL_LINK_STATUS query, so a driver that never reports completion cannot hang it.
  void waitUntilCompiled(std::chrono::milliseconds timeout = kDefaultLinkTimeout);
  // Takes the shader off the compiling list; false (with a warning) when it is not on it.
  bool compilingFinished();
  // GL_TRUE for the status, or false after logging the program's info log.
  [[nodiscard]] static bool checkProgramStatus(GLuint program, GLenum statusName);
  [[nodiscard]] bool validate() const;

  // An input changed since the last build, or the shader was marked for rebuild.
  bool needsRebuild() const;

  // The compiling list: shaders whose link was issued and not yet seen complete, in build order.
  // Guarded by one mutex; GL queries run on the calling (render) thread.
  static void addToCompilingList(Shader* shader);
  static bool removeFromCompilingList(Shader* shader);
  // Takes every shader whose link ended off the list; returns how many remain.
  static std::size_t updateCompilingShaders();
  static std::size_t getCompilingShaderCount();

  // Stage compilation. Compiles and attaches every stage with a source; true when every one of
  // them compiled (failures are logged with a numbered listing of the offending lines).
  [[nodiscard]] static bool compileShader(GLuint program, ShaderData* data);
  // One stage; true when it compiled and was attached.
  [[nodiscard]] static bool compileShader(GLuint program, GLenum type, const std::string& source,
                                          const std::string& fileName, ShaderData* data);
  // The text in front of every stage: file banner, version, the shader's extensions, the
  // process-wide extension directives, the macro definitions and "#line 1".
  static std::string buildPrologue(const std::string& fileName, const ShaderData& data);
  // "Vertex", "Fragment", "Geometry", "Tesselation Control", "Tesselation Evaluation", "Compute".
  static std::string getStageName(GLenum type);

  // The process-wide extension directives, in insertion order, one per name. Changed only at
  // renderer set-up and clean-up.
  static bool addGlobalExtension(const ShaderExtensionDirective& directive);
  static bool removeGlobalExtension(const std::string& name);
  static std::vector<ShaderExtensionDirective> getGlobalExtensions();

  // Replaces the link-completion query (null restores the GL one); returns the previous one.
  static std::shared_ptr<IProgramLinkQuery> setLinkQuery(std::shared_ptr<IProgramLinkQuery> query);

  static constexpr std::chrono::milliseconds kDefaultLinkTimeout{10000};

  // Feeding the program. Uniform locations are looked up by name and cached, unused names (-1)
  // included; the cache is emptied by every link. Values go to this shader's program whether or
  // not it is bound. Names the program does not use are skipped without a GL call; GL errors are
  // logged at DEBUG and never reported.
  GLint getUniformLocation(const std::string& name);
  bool hasCachedUniformLocation(const std::string& name) const { return m_uniformLocations.count(name) != 0; }
  void setUniform(const std::string& name, GLint value);
  void setUniform(const std::string& name, GLuint value);
  void setUniform(const std::string& name, float value);
  void setUniform(const std::string& name, const glm::mat3& value);
  void setUniform(const std::string& name, const glm::mat4& value);
  void setUniform(const std::string& name, const glm::vec2& value);
  void setUniform(const std::string& name, const glm::uvec3& value);
  void setUniform(const std::string& name, const glm::vec3& value);
  void setUniform(const std::string& name, const glm::vec4& value);
  void setUniform(const std::string& name, const glm::vec3* values, GLsizei count);

  // Binds the texture name (0: none) on the unit, points the sampler uniform at the unit and binds
  // the sampler, or the process-wide default sampler without one. Nothing at all for a name the
  // program lacks. The sampler is not kept.
  void setTexture(const std::string& name, GLuint texture, GLenum target, int unit, const SamplerState* sampler);
  void setTexture2D(const std::string& name, const Texture* texture, int unit, const SamplerState* sampler = nullptr);
  void setTexture3D(const std::string& name, const Texture* texture, int unit, const SamplerState* sampler = nullptr);
  void setTextureCube(const std::string& name, const Texture* texture, int unit,
                      const SamplerState* sampler = nullptr);
  void setTextureTarget(const std::string& name, const Texture* texture, GLenum target, int unit,
                        const SamplerState* sampler = nullptr);
  // Only a sampler the GL accepts, and only on a shader with a program.
  void bindSampler(int unit, const SamplerState& sampler) const;

  // Binds a texture level for image load/store on the unit the image uniform declares in GLSL
  // (layout(binding = N)); this does not change that unit.
  void setImageTexture(const std::string& name, GLuint texture, GLint level, bool layered, GLint layer, int access,
                       const TextureFormat& format);
  // 2D textures bind one layer, 3D textures all layers; other targets are refused with a warning.
  // Null unbinds the unit.
  void setImageTexture(const std::string& name, const Texture* texture, GLint level, int access);
  // The binding does not depend on the shader; it is only named in messages.
  void setShaderStorageBuffer(GLuint buffer, GLuint binding) const;

protected:
  // Uniform name to location, emptied after every link.
  std::map<std::string, GLint> m_uniformLocations;

private:
  void releaseProgram();
  // Reads GL_LINK_STATUS and records the outcome, logging a failure.
  void resolveLinkStatus();

  GLuint m_program = 0;
  std::unique_ptr<ShaderData> m_data;
  MacroDefinitions m_compiledDefinitions;
  ShaderExtensions m_compiledExtensions;
  bool m_needsRebuild = true;
  bool m_compileFinished = false;
  ShaderBuildStatus m_buildStatus = ShaderBuildStatus::None;
};

}  // namespace quillo::gl
