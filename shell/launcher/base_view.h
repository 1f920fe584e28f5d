#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class Button;
}  // namespace engine

namespace Game {

// A launcher view: a plain object bound to one view object below the UI canvas. The binding is
// made on first use: a live object already bound; else an object of the view's Name anywhere
// below the canvas; else a copy of the built-in template at Path, renamed to Name and hung under
// "NotchFit". Objects awaiting destruction count as gone, so a popup opened by the button that
// closed the previous one gets a fresh object instead of the closing one.
class BaseView {
 public:
  static constexpr const char* kViewPanelName = "NotchFit";

  virtual ~BaseView() = default;

  // The template's path in the built-in resources folder.
  virtual std::string Path() const = 0;
  virtual std::string Name() const = 0;
  // Null when no object can be bound (no canvas, or no template to copy).
  virtual engine::Ref<engine::SceneObject> UIObj();
  virtual void Init() {}
  virtual void Show();
  virtual void Hide();
  // Destroys the bound object at the end of the frame.
  virtual void Close();

  template <class T>
  static std::shared_ptr<T> CreateView() {
    auto view = std::make_shared<T>();
    view->Init();
    return view;
  }

  // The panel below the UI canvas under which new views hang; null without one.
  static engine::Ref<engine::SceneObject> ViewPanel();

 protected:
  // The button's click (replacing those code set before) closes `view`, then runs `action`,
  // which may open the next popup. A missing button is skipped.
  static void CloseThenRun(const engine::Ref<engine::Button>& button,
                           std::shared_ptr<BaseView> view, std::function<void()> action);

  engine::Ref<engine::SceneObject> m_UIObj;

 private:
  engine::Ref<engine::SceneObject> InstantiateTemplate() const;
};

}  // namespace Game
