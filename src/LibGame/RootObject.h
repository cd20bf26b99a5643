// The small root-object base the task classes and the screens derive from:
// a class name, serialise, validity check and dump, which do nothing here.
#pragma once

// The task-work base: anything a task may own as its work object. Only the
// virtual destructor, so the release callback can delete any work.
class TaskWork {
 public:
  virtual ~TaskWork() = default;
};

class RootObject : public TaskWork {
 public:
  RootObject() = default;
  ~RootObject() override = default;
  RootObject(const RootObject&) = delete;
  RootObject& operator=(const RootObject&) = delete;

  virtual const char* GetRuntimeClassName() const { return "RootObject"; }
  virtual void Serialize() {}
  virtual void AssertValid() const {}
  virtual void Dump() const {}
};
