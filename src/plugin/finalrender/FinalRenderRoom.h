#pragma once

// The final-render room's start and end, called by the plug-in's start and end handlers on the
// host's main thread (the registrations of its plug-in kinds are their own steps of the start).
namespace pryden::FinalRenderRoom {

// Installs the final render's answers into the slots of the rooms below (IFinalRenderQueries).
void start();
// Empties those slots again, then ends and frees the render-abort threads still held.
void end();

}  // namespace pryden::FinalRenderRoom
