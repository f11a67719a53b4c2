#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/Uuid.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden::shared {

// Where the REST threads that register render requests and fetch their results meet the render
// thread that delivers them. A request is kept under its ticket with one result slot per distinct
// target; only the requests of the few most recently registered or fetched tickets survive a prune.
//
// Every operation may be called from any thread: all state is guarded by one recursive mutex.
// Requests are kept read-only; results are handed out as shared pointers and stay valid after the
// broker has dropped them.
class RenderRequestBroker {
public:
  // How many of the most recently used tickets a prune keeps.
  static constexpr std::size_t recentTicketCount = 5;

  // Answers of getCompositionStatus.
  static constexpr std::int32_t statusNone = 0;        // unknown ticket or target, or a result that never came
  static constexpr std::int32_t statusRegistered = 1;  // registered, not finished
  static constexpr std::int32_t statusPending = 2;     // the asked target is not delivered yet
  static constexpr std::int32_t statusFinished = 3;    // finished, or the asked target is delivered

  RenderRequestBroker() = default;
  RenderRequestBroker(const RenderRequestBroker&) = delete;
  RenderRequestBroker& operator=(const RenderRequestBroker&) = delete;

  // The request's ticket, or 0 when nothing was registered: an empty pointer, a request without
  // targets or without a ticket, or a ticket already stored. Registration makes the ticket the most
  // recently used one.
  [[nodiscard]] std::uint64_t registerRequest(std::shared_ptr<const RenderOutputDescription> request);
  bool hasRequest(std::uint64_t ticket) const;
  // With more than recentTicketCount requests stored, drops every request whose ticket is not among
  // the most recently used ones.
  void pruneRequests();

  // Stores a result in its request's slot for its target, replacing an earlier one. An empty
  // pointer is ignored; a result for an unknown ticket or a target the request does not have is
  // dropped with a warning.
  void upsertRenderComposition(std::shared_ptr<RenderComposition> composition);
  // Marks the request finished, with a warning when results are missing.
  void finishedRequest(std::uint64_t ticket);

  // No targets: the request's status. One target: delivered or not (statusFinished, statusPending),
  // statusNone with a warning when the request finished without it. Several: statusNone when one of
  // them is not a target of the request, otherwise the request's status.
  std::int32_t getCompositionStatus(std::uint64_t ticket, const std::vector<RenderTargetId>& targets) const;
  // The delivered result, or an empty pointer (not delivered yet, unknown ticket or target). A known
  // ticket becomes the most recently used one.
  std::shared_ptr<RenderComposition> getRenderComposition(std::uint64_t ticket, const RenderTargetId& target);

  // A request the render side will never serve (its update was dropped, or it timed out): dropped
  // with a warning, so its ticket reads as statusNone and the scene can be asked for again. False
  // for an unknown or finished ticket.
  bool failRequest(std::uint64_t ticket, const std::string& reason);
  // Drops every request of the scene.
  void removeSceneRequests(const quillo::data::Uuid& sceneId);
  // Drops every request.
  void clearTicketRequests();
  // Drops the requests still being rendered; finished results stay until they are fetched.
  void clearUnfinishedRequests();

private:
  struct RequestState {
    std::shared_ptr<const RenderOutputDescription> request;
    // One slot per target, empty until the render side delivers it.
    std::unordered_map<RenderTargetId, std::shared_ptr<RenderComposition>, RenderTargetIdHash> compositions;
    std::int32_t status = statusRegistered;
  };

  // Caller holds m_lock.
  void touchTicket(std::uint64_t ticket);

  mutable std::recursive_mutex m_lock;
  std::map<std::uint64_t, RequestState> m_requests;
  std::deque<std::uint64_t> m_recentTickets;  // oldest first, each at most once
};

}  // namespace pryden::shared
