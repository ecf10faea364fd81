"""CPython's xmlrpc.client on the same texts as bench_xmlrpc.

generate DIR: writes DIR/reply.xml, a method response holding a list of
1000 visitor records of 30 members each, as Python's xmlrpc.server writes it.
time DIR: times loads() of DIR/reply.xml and DIR/compact.xml and dumps() of a
call carrying the same records; prints "name seconds" lines (best of runs).
dumps-once DIR: in this fresh process, builds the call's records from
DIR/reply.xml and times one dumps(); prints "dumps_once seconds cpu-seconds minor-faults bytes".
"""
import resource
import sys
import time
import xmlrpc.client

RECORDS = 1000


def visitor(i):
    return {
        'id': 100000 + i, 'type': 'visitor', 'name': '访客%d号' % i, 'membername': 'member_%05d' % i,
        'telephonenumber': '010-6%07d' % i, 'visitorid': 5000000 + i, 'websiteid': 12 + i % 5,
        'identity': 1 + i % 4, 'ischat': i % 7, 'mobilephone': '139%08d' % i, 'faxnumber': '',
        'qq': str(10000 + i), 'msn': '', 'email': 'visitor%d@example.com' % i,
        'address': '北京市海淀区 %d 号 <楼> & 室' % i, 'company': 'Company "%d" Ltd.' % i,
        'remarks': 'came back from the search page; asked about prices', 'wangwang': '',
        'updatetime': 1700000000 + i, 'createtime': 1690000000 + i, 'clerkid': 7, 'state': i % 3,
        'ip': '192.168.%d.%d' % (i // 250, i % 250), 'area': '北京', 'searchengine': 'search',
        'keyword': 'chat software', 'firstpage': 'http://www.example.com/index.html?id=%d&from=ad' % i,
        'visitcount': i % 20, 'chatcount': i % 5, 'lastvisittime': 1700001000 + i,
    }


def best(action, runs=7):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == 'generate':
        records = [visitor(i) for i in range(RECORDS)]
        text = xmlrpc.client.dumps(({'err': 0, 'this': {'id': 12, 'type': '', 'name': 'Shop'},
                                     'VisitorList': records},), methodresponse=True)
        with open(folder + '/reply.xml', 'w', encoding='utf-8') as f:
            f.write(text)
        return
    if mode == 'dumps-once':
        (reply,), _ = xmlrpc.client.loads(open(folder + '/reply.xml', 'rb').read())
        params = {'this': reply['this'], 'tokenkey': 'a' * 32, 'VisitorList': reply['VisitorList']}
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        cpu = time.process_time()
        start = time.perf_counter()
        text = xmlrpc.client.dumps((params,), 'CVZBaseWebSite__bulksAddVisitor')
        elapsed = time.perf_counter() - start
        cpu = time.process_time() - cpu
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults
        print('dumps_once %.9f %.9f %d %d' % (elapsed, cpu, faults, len(text)))
        return
    for name in ('reply', 'compact'):
        with open('%s/%s.xml' % (folder, name), 'rb') as f:
            data = f.read()
        print('loads_%s %.9f' % (name, best(lambda: xmlrpc.client.loads(data))))
    (reply,), _ = xmlrpc.client.loads(open(folder + '/reply.xml', 'rb').read())
    params = {'this': reply['this'], 'tokenkey': 'a' * 32, 'VisitorList': reply['VisitorList']}
    print('dumps_call %.9f' % best(lambda: xmlrpc.client.dumps((params,), 'CVZBaseWebSite__bulksAddVisitor')))


if __name__ == '__main__':
    main()
