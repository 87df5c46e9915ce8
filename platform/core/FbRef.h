#pragma once

#include <utility>

// Owns one Firebird interface and lets it go on scope exit: release() for reference counted
// interfaces, dispose() for the disposable ones (status, parameter block builders).
// The calls that end an interface's life themselves when they succeed (commit, rollback, close,
// free, detach, dropDatabase) go through closeWith(); a failed one leaves the interface owned.
template <typename T> class FbRef
{
  public:
    FbRef() noexcept = default;
    explicit FbRef(T* p) noexcept : m_p(p) {}
    FbRef(FbRef&& other) noexcept : m_p(other.take()) {}
    FbRef& operator=(FbRef&& other) noexcept
    {
        reset(other.take());
        return *this;
    }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;
    ~FbRef() { reset(); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Lets the current interface go and owns p instead.
    void reset(T* p = nullptr) noexcept
    {
        T* old = std::exchange(m_p, p);
        if (!old)
            return;
        if constexpr (requires { old->dispose(); })
            old->dispose();
        else
            old->release();
    }

    // A second owner of the same reference counted interface.
    FbRef share() const noexcept
    {
        if (m_p)
            m_p->addRef();
        return FbRef(m_p);
    }

    // Gives up ownership without letting the interface go.
    [[nodiscard]] T* take() noexcept { return std::exchange(m_p, nullptr); }

    // Runs end(get()), a call that frees the interface when it returns normally; if it throws,
    // the interface is still owned here.
    template <typename F> void closeWith(F&& end)
    {
        std::forward<F>(end)(m_p);
        m_p = nullptr;
    }

  private:
    T* m_p = nullptr;
};
