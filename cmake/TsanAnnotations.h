// Included first into every file of a ThreadSanitizer build with GCC. The lock-free queues order
// their two threads with fences, which ThreadSanitizer does not follow; their header then tells
// it the order at each release and acquire instead, but finds ThreadSanitizer only through
// clang's __has_feature. GCC says so through __SANITIZE_THREAD__.
#pragma once
#if defined(__SANITIZE_THREAD__) && !defined(__clang__) && defined(__cplusplus)
namespace moodycamel {
inline int ae_tsan_global;
}
extern "C" void AnnotateHappensBefore(const char*, int, void*);
extern "C" void AnnotateHappensAfter(const char*, int, void*);
#define AE_TSAN_ANNOTATE_RELEASE() AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE() AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif
