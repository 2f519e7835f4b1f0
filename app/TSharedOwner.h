#pragma once
// One object of the shared state, owned by the data module: the object lives
// here, and its shared name (DataModule::MainDB and the like) is a non-owning
// pointer to it, set while it lives and cleared once it is freed. Readers take
// the shared name and never free what it points at. The object's class need
// only be complete where an object is set, so a header may hold an owner of a
// class it only declares.
#include <memory>
#include <utility>

template <class T>
class TSharedOwner {
public:
  using TObject = T;

  explicit TSharedOwner(T*& published) : published_(published) {}
  TSharedOwner(const TSharedOwner&) = delete;
  TSharedOwner& operator=(const TSharedOwner&) = delete;
  ~TSharedOwner() { Free(); }

  // Takes object, freeing the one held before, and publishes it.
  T* Set(std::unique_ptr<T> object)
  {
    Free();
    owned_ = TOwned(object.release(), [](T* owned) { delete owned; });
    published_ = owned_.get();
    return published_;
  }

  // Frees the object, if there is one, and clears its shared name; true when
  // there was one. The name still points at the object while it is freed: the
  // server's threads, which it ends as it goes, may read their objects until
  // then.
  bool Free()
  {
    if (!owned_)
      return false;
    owned_.reset();
    published_ = nullptr;
    return true;
  }

  T* Get() const { return owned_.get(); }
  T* operator->() const { return owned_.get(); }
  explicit operator bool() const { return owned_ != nullptr; }

private:
  using TOwned = std::unique_ptr<T, void (*)(T*)>;
  T*& published_;
  TOwned owned_{nullptr, nullptr};
};
