namespace TestSupport {}
