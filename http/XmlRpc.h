#pragma once

// The XML-RPC codec in one include.

#include "XmlRpcClient.h"
#include "XmlRpcException.h"
#include "XmlRpcUtil.h"
#include "XmlRpcValue.h"
